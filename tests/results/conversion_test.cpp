/*
 * Checks how a results text and a module template become rows of samples and a finished module.
 * The first tests run `convertResults` on line lists in memory and settle the rules for fields,
 * markers, blocks, template size and limits. The next ones run `convertResultFiles` in a scratch
 * folder, where generated layouts must give the same rules on disk and a failed conversion must
 * leave an existing module alone. The last test feeds `SeriesReader` line by line through
 * `LineStream` and looks at when it asks to stop. Expected modules are rebuilt from the same field
 * and template helpers that made the input.
 */
#include "results/conversion.h"
#include "results/seriesreader.h"

#include "common/usererror.h"
#include "tests/support/errortext.h"
#include "tests/support/resultstext.h"
#include "tests/support/scratchfolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

LineList listOf(const std::vector<std::string>& lines) {
    LineList list;
    list.setText(joinLines(lines));
    return list;
}

// Line i reads "T" and i, counted from 0, so reading the module at index 19 tells an inserted
// assignment from the template's own "T19".
LineList templateOf(int lines) {
    std::vector<std::string> text;
    for (int i = 0; i < lines; ++i)
        text.push_back("T" + std::to_string(i));
    return listOf(text);
}

// Positions count from 1: after 24 fillers the "b" stands at position 25 and is still outside,
// after 25 it is the first character of the field. The last case has twelve characters from
// position 26 on, and only nine of them belong to the field.
TEST(ValueField, IsPositions26To34ShorterOrEmptyWhenTheLineEndsEarly) {
    EXPECT_EQ(valueField(std::string(24, 'a') + "b"), "");
    EXPECT_EQ(valueField(std::string(25, 'a') + "b"), "b");
    EXPECT_EQ(valueField(std::string(25, 'a') + "12345"), "12345");
    EXPECT_EQ(valueField(std::string(25, 'a') + "123456789xyz"), "123456789");
}

// A later sample of a pass: the first sample is a plain integer, the field
// under test comes second.
struct LaterSampleCase {
    const char* name;
    std::string field;
    bool accepted;
    // Integer part expected in row 1, the fraction dropped and not rounded. Not looked at when
    // `accepted` is false.
    std::int32_t stored;
};

class LaterSample : public testing::TestWithParam<LaterSampleCase> {};

// The six characters are counted before the point, blanks included: "   $FF.0" has exactly six and
// is stored as 255, while "   12.345" has five and is passed over. A field without a point is
// passed over too, however long it is.
TEST_P(LaterSample, IsCutAtTheFirstPointAndNeedsSixCharacters) {
    const LaterSampleCase& c = GetParam();
    // With 19 template lines the assignments begin at index 19, so the field under test, as sample
    // 2, lands at index 20.
    const ConversionResult r = convertResults(
        listOf({kMarker, valueLine("     1000"), valueLine(c.field)}), templateOf(19));
    if (c.accepted) {
        EXPECT_EQ(r.samples[0], (SampleRow{1000, c.stored}));
        // The module gets the field as it stands in the results, blanks, fraction and "$"
        // included; only the stored sample is cut to an integer.
        EXPECT_EQ(std::string(r.module.get(20)), "W[2]:=" + c.field);
    } else {
        // A field that is too short or lacks a point is skipped without an error. The module then
        // holds the 19 template lines and the single line of sample 1.
        EXPECT_EQ(r.samples[0], (SampleRow{1000}));
        EXPECT_EQ(r.module.count(), 20);
    }
}

INSTANTIATE_TEST_SUITE_P(Fields, LaterSample,
                         testing::Values(LaterSampleCase{"FourBlanks427_5", "    427.5", true, 427},
                                         LaterSampleCase{"SixBlanks4_2", "      4.2", true, 4},
                                         LaterSampleCase{"ThreeBlanks12_345", "   12.345", false,
                                                         0},
                                         LaterSampleCase{"NoPoint", "   123456", false, 0},
                                         LaterSampleCase{"PointAtEight", "  -1234.", true, -1234},
                                         LaterSampleCase{"HexBeforePoint", "   $FF.0", true, 255},
                                         LaterSampleCase{"ShortLine", "1234.", false, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// The same three fields behave differently as later samples: "    427.5" would give 427 and "
// 12.345" would be skipped. As the first sample each one is an error, and the message quotes the
// field with its leading blanks.
TEST(FirstSample, TakesTheWholeFieldSoAPointFailsTheIntegerConversion) {
    for (const std::string field : {"    427.5", "      4.2", "   12.345"})
        EXPECT_EQ(errorOf([&] {
                      convertResults(listOf({kMarker, valueLine(field)}), templateOf(19));
                  }),
                  "'" + field + "' is not a valid integer value");
    // A later sample of row 1 fails the same way on its integer part.
    EXPECT_EQ(errorOf([&] {
                  convertResults(listOf({kMarker, valueLine("     1000"), valueLine(" 12x45.0")}),
                                 templateOf(19));
              }),
              "' 12x45' is not a valid integer value");
}

// Both an empty text and a text with values but no marker fail. "x      1  " is a near miss: it
// has two blanks after the 1, where the lines that count as markers in the next test have three.
TEST(Markers, NoMarkerLineIsAnError) {
    for (const std::vector<std::string>& lines :
         {std::vector<std::string>{}, {valueLine("     1000"), "x      1  "}})
        EXPECT_EQ(errorOf([&] { convertResults(listOf(lines), templateOf(30)); }),
                  "W pliku wyników nie znaleziono serii wartości punktu");
}

TEST(Markers, AMarkerAnywhereInALineCountsAndTheReadingStopsAtTheFifth) {
    std::vector<std::string> lines;
    for (int i = 0; i < 14; ++i)
        lines.push_back(i % 2 ? "x      1   y" : "      1   ");
    // The inserted line has only two blanks after its 1, so it is no marker but still takes index
    // 3. The fourth and fifth markers therefore move to 4 and 5, and the nine marker lines after
    // them are not reported.
    lines.insert(lines.begin() + 3, "no marker:      1  ");
    const ConversionResult r = convertResults(listOf(lines), templateOf(0));
    EXPECT_EQ(r.markerLines, (std::vector<std::size_t>{0, 1, 2, 4, 5}));
}

// With no second marker there is no line to cut the block at, so row 1 keeps its values down to
// the last line, and rows 2 to 4 stay empty instead of causing an error.
TEST(Markers, ASingleMarkerGivesRowOneEverythingToTheLastLine) {
    std::vector<std::string> lines{"header", kMarker};
    lines.push_back(valueLine("    10000"));
    for (int i = 2; i <= 8; ++i)
        lines.push_back(valueLine("   " + std::to_string(i) + "0000.0"));
    const ConversionResult r = convertResults(listOf(lines), templateOf(19));
    EXPECT_EQ(r.samples[0], (SampleRow{10000, 20000, 30000, 40000, 50000, 60000, 70000, 80000}));
    EXPECT_EQ(r.assignmentLines, 8);
    EXPECT_TRUE(r.samples[1].empty());
    EXPECT_TRUE(r.samples[2].empty());
    EXPECT_TRUE(r.samples[3].empty());
}

// Each point's series is its own block: from its marker line through six
// lines before the next marker, the last through the end of the text.
TEST(Blocks, EveryRowReadsItsOwnPoint) {
    std::vector<std::string> lines;
    // Each point takes eight lines. The second marker is at index 8, so the first block ends at 8
    // - 6 = 2: the lines at 1 and 2 count and the "9999.5" line at 3 does not. The fifth point
    // exists to close the fourth block, since without its marker row 4 would run to the end of the
    // text.
    for (int point = 1; point <= 5; ++point) {
        lines.push_back(kMarker);
        lines.push_back(valueLine("    " + std::to_string(point) + "0000"));
        lines.push_back(valueLine("   " + std::to_string(point) + "1111.5"));
        // Cut off by the end-of-block rule, although acceptable.
        lines.push_back(valueLine("   " + std::to_string(point) + "9999.5"));
        for (int h = 0; h < 4; ++h)
            lines.push_back(" header");
    }
    const ConversionResult r = convertResults(listOf(lines), templateOf(19));
    EXPECT_EQ(r.markerLines, (std::vector<std::size_t>{0, 8, 16, 24, 32}));
    EXPECT_EQ(r.samples[0], (SampleRow{10000, 11111}));
    EXPECT_EQ(r.samples[1], (SampleRow{20000, 21111}));
    EXPECT_EQ(r.samples[2], (SampleRow{30000, 31111}));
    EXPECT_EQ(r.samples[3], (SampleRow{40000, 41111}));
    // Only row 1 is written to the module; the samples of rows 2 to 4 are returned but add no
    // lines.
    EXPECT_EQ(r.assignmentLines, 2);
}

// The second marker is at index 2, and 2 - 6 lies before the first marker, so the first block has
// no lines at all. An empty row 1 is no error: the module is then the template unchanged, even
// though row 2 has a sample.
TEST(Blocks, AMarkerCloserThanSixLinesLeavesTheRowEmpty) {
    const ConversionResult r = convertResults(
        listOf({kMarker, valueLine("     1000"), kMarker, valueLine("     2000")}), templateOf(19));
    EXPECT_TRUE(r.samples[0].empty());
    EXPECT_EQ(r.samples[1], (SampleRow{2000}));
    EXPECT_EQ(r.module.text(), templateText(0, 19));
}

TEST(Blocks, ABadValueEndsOnlyALaterRow) {
    // The second marker at index 7 puts the end of the first block at index 1, which just keeps
    // the value 1000. In row 2 the bad field stops the row, so the good 3000 after it is not taken
    // either. In row 1 the same kind of field makes the whole conversion fail.
    std::vector<std::string> lines{kMarker,
                                   valueLine("     1000"),
                                   "",
                                   "",
                                   "",
                                   "",
                                   "",
                                   kMarker,
                                   valueLine("     2000"),
                                   valueLine("  12x45.0"),
                                   valueLine("   3000.0")};
    const ConversionResult r = convertResults(listOf(lines), templateOf(19));
    EXPECT_EQ(r.samples[0], (SampleRow{1000}));
    EXPECT_EQ(r.samples[1], (SampleRow{2000}));
}

// Template length and the whole module text expected for two samples, 1000 and -200.
struct TemplateCase {
    const char* name;
    int templateLines;
    std::string expected;
};

class TemplateSize : public testing::TestWithParam<TemplateCase> {};

// With fewer than 19 template lines there is no index 19 to insert at, and the assignments are
// dropped without an error. With exactly 19 they are appended, and with more they go between T18
// and T19.
TEST_P(TemplateSize, AssignmentLinesGoToIndexNineteenOrNowhere) {
    const TemplateCase& c = GetParam();
    const ConversionResult r =
        convertResults(listOf({kMarker, valueLine("     1000"), valueLine("   -200.0")}),
                       templateOf(c.templateLines));
    EXPECT_EQ(r.module.text(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Templates, TemplateSize,
    testing::Values(TemplateCase{"TenLines", 10, templateText(0, 10)},
                    TemplateCase{"NineteenLines", 19,
                                 templateText(0, 19) + "W[1]:=     1000\r\nW[2]:=   -200.0\r\n"},
                    TemplateCase{"ThirtyLines", 30,
                                 templateText(0, 19) + "W[1]:=     1000\r\nW[2]:=   -200.0\r\n" +
                                     templateText(19, 30)}),
    [](const auto& info) { return std::string(info.param.name); });

// A last template line without a break must not run together with "W[1]". The module also ends
// without a final break, as the template did.
TEST(TemplateSize, NineteenLinesWithoutFinalBreakStillGetOneLineEach) {
    LineList tmpl;
    tmpl.setText(templateText(0, 18) + "T18");
    const ConversionResult r =
        convertResults(listOf({kMarker, valueLine("     1000"), valueLine("   -200.0")}), tmpl);
    EXPECT_EQ(r.module.text(), templateText(0, 19) + "W[1]:=     1000\r\nW[2]:=   -200.0");
}

TEST(Limits, SamplesPast512GetNoLineAndARowStopsAt1001) {
    std::vector<std::string> lines{kMarker, valueLine("        0")};
    for (int i = 2; i <= 1001; ++i)
        lines.push_back(valueLine("  " + std::to_string(100000 + i) + ".5"));
    // Past sample 1001 nothing is converted: a bad value there is no error.
    lines.push_back(valueLine("  12x45.0"));
    lines.push_back(valueLine("  777777.0"));
    const ConversionResult r = convertResults(listOf(lines), templateOf(20));

    ASSERT_EQ(r.samples[0].size(), 1001u);
    EXPECT_EQ(r.samples[0][1], 100002);
    EXPECT_EQ(r.samples[0][1000], 101001);
    EXPECT_EQ(r.assignmentLines, 512);
    EXPECT_EQ(r.module.count(), 20 + 512);
    EXPECT_EQ(r.module.get(19), "W[1]:=        0");
    // Assignments fill indexes 19 to 530, that is 19 + 511, and the template goes on with T19 at
    // 531.
    EXPECT_EQ(r.module.get(19 + 511), "W[512]:=  100512.");
    EXPECT_EQ(r.module.get(19 + 512), "T19");
}

// The marker is found at index 1, so a lone CR ends a line. The field with bytes 0x80 and 0x90 has
// only five characters before its point and the long line has no point, so both are skipped; a
// longer integer part with such bytes would be an error in row 1.
TEST(Input, CrOnlyBreaksAndBinaryBytesAreReadAsLines) {
    LineList results;
    results.setText(std::string("\xff\x01 bin\r") + kMarker + "\r" + valueLine("     1000") + "\r" +
                    valueLine("\x80\x90 12.0") + "\r" + std::string(100000, '\xfe'));
    const ConversionResult r = convertResults(results, templateOf(19));
    EXPECT_EQ(r.markerLines, (std::vector<std::size_t>{1}));
    EXPECT_EQ(r.samples[0], (SampleRow{1000}));
}

class ResultFiles : public ScratchFolderTest {
protected:
    // Expects the results and the template to be in the scratch folder already; the module is
    // written beside them.
    ConversionResult run() {
        return convertResultFiles(path("FT01.F85"), path("pusty.mod"), path("transit.mod"));
    }
};

// The results step saves the module beside the chosen results file: a file
// it reads must not be the one it writes.
struct ModuleOverInputCase {
    const char* name;
    const char* results;
    const char* linkedAsModule; // made a hard link named as the module
    const char* replaced;       // the role and file the module would replace; "": none
    // The name the message must quote. For a hard link this is the input's own name, not the
    // module's.
    const char* replacedFile;
};

class ModuleOverInput : public ScratchFolderTest,
                        public testing::WithParamInterface<ModuleOverInputCase> {};

// A hard link gives one file two different names, so comparing the paths as text would miss it. In
// the last case no module exists yet, and that must not count as an error.
TEST_P(ModuleOverInput, IsRefusedBeforeAnythingIsReadOrWritten) {
    const ModuleOverInputCase& c = GetParam();
    writeFileBytes(path(c.results), "results");
    writeFileBytes(path("pusty.mod"), "template");
    if (*c.linkedAsModule)
        fs::create_hard_link(path(c.linkedAsModule), path("transit.mod"));
    const std::string message = errorOf(
        [&] { refuseModuleOverInput(path(c.results), path("pusty.mod"), path("transit.mod")); });
    if (!*c.replaced)
        EXPECT_EQ(message, "(no error)");
    else
        EXPECT_EQ(message, "Nie można zapisać pliku \"" + path("transit.mod") +
                               "\": moduł nadpisałby " + c.replaced + " '" + path(c.replacedFile) +
                               "'; niczego nie zapisano");
    // Read back because a write through the link would change the input under its own name as
    // well.
    EXPECT_EQ(readFileBytes(path(c.results)), "results");
    EXPECT_EQ(readFileBytes(path("pusty.mod")), "template");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ModuleOverInput,
    testing::Values(ModuleOverInputCase{"ResultsNamedAsTheModule", "transit.mod", "",
                                        "plik wyników", "transit.mod"},
                    ModuleOverInputCase{"ResultsLinkedAsTheModule", "FT01.F85", "FT01.F85",
                                        "plik wyników", "FT01.F85"},
                    ModuleOverInputCase{"TemplateLinkedAsTheModule", "FT01.F85", "pusty.mod",
                                        "szablon", "pusty.mod"},
                    ModuleOverInputCase{"OwnFiles", "FT01.F85", "", "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ResultFiles, SeveralPointsGiveTheExpectedModule) {
    const fs::path data = fs::path(VELUNOR_RESULTS_TEST_DATA) / "several-points";
    fs::copy_file(data / "FT01.F85", path("FT01.F85"));
    fs::copy_file(data / "pusty.mod", path("pusty.mod"));

    const ConversionResult r = run();
    EXPECT_EQ(readFileBytes(path("transit.mod")), readFileBytes(data / "transit.mod"));
    EXPECT_EQ(r.markerLines, (std::vector<std::size_t>{1, 14, 22}));
    EXPECT_EQ(r.samples[0], (SampleRow{1200, -850, 31000}));
    EXPECT_EQ(r.samples[1], (SampleRow{2000, 1500}));
    EXPECT_EQ(r.samples[2], (SampleRow{-5000, -49999}));
    EXPECT_TRUE(r.samples[3].empty());
}

// Three failures at different points: a value that cannot be converted, results without a marker,
// and a template that is gone. After each one the earlier module must still hold its bytes, so the
// output may not be emptied or replaced before the conversion has succeeded.
TEST_F(ResultFiles, AFailureLeavesAnEarlierModuleAsItWas) {
    writeFileBytes(path("transit.mod"), "earlier module\r\n");
    writeFileBytes(path("pusty.mod"), templateText(0, 19));

    writeFileBytes(path("FT01.F85"), kMarker + "\r\n" + valueLine("    427.5") + "\r\n");
    EXPECT_EQ(errorOf([&] { run(); }), "'    427.5' is not a valid integer value");
    EXPECT_EQ(readFileBytes(path("transit.mod")), "earlier module\r\n");

    writeFileBytes(path("FT01.F85"), "no series here\r\n");
    EXPECT_EQ(errorOf([&] { run(); }), "W pliku wyników nie znaleziono serii wartości punktu");
    EXPECT_EQ(readFileBytes(path("transit.mod")), "earlier module\r\n");

    fs::remove(path("pusty.mod"));
    // The results are valid again here, so the missing template is the only thing that can fail.
    writeFileBytes(path("FT01.F85"), kMarker + "\r\n" + valueLine("     1000") + "\r\n");
    EXPECT_EQ(errorOf([&] { run(); }).rfind("Cannot open file \"" + path("pusty.mod") + "\". ", 0),
              0u);
    EXPECT_EQ(readFileBytes(path("transit.mod")), "earlier module\r\n");
}

// Linux lets a folder be opened for reading and fails only at the first read, so a successful open
// does not prove that there is a file. The error must be the usual one for an unreadable file, and
// no module may appear.
TEST_F(ResultFiles, AFolderInPlaceOfTheResultsFileIsAnError) {
    fs::create_directory(path("FT01.F85"));
    writeFileBytes(path("pusty.mod"), templateText(0, 19));
    EXPECT_EQ(errorOf([&] { run(); }).rfind("Cannot open file \"" + path("FT01.F85") + "\". ", 0),
              0u);
    EXPECT_FALSE(fs::exists(path("transit.mod")));
}

// Results files laid out series by series, and what the rules make of them:
// series s (from 1) has a marker line, then `values` lines whose samples are
// s * 10000, s * 10000 + 1, ..., then `filler` lines without a value.
struct SeriesLayout {
    int values;
    int filler;
};

// Both formats give nine characters, the full width of the value field. Value 0 is a plain integer
// because the first sample of a row may not have a point; the later ones have seven characters
// before theirs, above the minimum of six. For example, series 2 gives "    20000" and then "
// 20001.5".
std::string seriesField(int series, int n) {
    char field[16];
    if (n == 0)
        std::snprintf(field, sizeof field, "%9d", series * 10000);
    else
        std::snprintf(field, sizeof field, "%7d.5", series * 10000 + n);
    return field;
}

struct FileCase {
    const char* name;
    std::vector<SeriesLayout> series;
    const char* lineBreak;
    // Series before which a NUL stands, counted from 1 (0: none); the NUL
    // then goes after `nulAfterValues` value lines of that series.
    int nulInSeries;
    // Must be smaller than the number of values in that series: the NUL is placed just before a
    // value line, so an equal or larger count places none.
    int nulAfterValues;
    // Rows 1 to 4: how many samples each receives.
    std::vector<int> rowSizes;
};

// The heading ends in CR LF whatever `lineBreak` is, so layouts with a lone CR or LF also test
// mixed breaks. It takes index 0, and the first marker is at index 1.
std::string resultsFile(const FileCase& c) {
    std::string text = "FFTSES results\r\n";
    for (std::size_t k = 0; k < c.series.size(); ++k) {
        const int series = static_cast<int>(k) + 1;
        text += kMarker + c.lineBreak;
        for (int n = 0; n < c.series[k].values; ++n) {
            if (series == c.nulInSeries && n == c.nulAfterValues)
                text += '\0';
            text += valueLine(seriesField(series, n)) + c.lineBreak;
        }
        for (int f = 0; f < c.series[k].filler; ++f)
            text += std::string(" filler") + c.lineBreak;
    }
    return text;
}

// The second search starts one character past the first match. The text must hold two markers,
// otherwise the result is npos and inserting there throws. Marker lines begin with the marker, so
// text inserted at this offset becomes whole lines before it.
std::size_t secondMarker(const std::string& results) {
    return results.find(kMarker, results.find(kMarker) + 1);
}

// The module the rules give for row 1's first `samples` samples.
std::string expectedModule(int samples) {
    // Uses the same 25-line template as `convertFile`; the two must be changed together. Samples
    // past 512 stay in the row but get no assignment, so a row of 697 gives 512 lines.
    std::string module = templateText(0, 19);
    for (int n = 0; n < std::min(samples, kLastAssignedSample); ++n)
        module += "W[" + std::to_string(n + 1) + "]:=" + seriesField(1, n) + "\r\n";
    return module + templateText(19, 25);
}

class FileConversion : public ScratchFolderTest, public testing::WithParamInterface<FileCase> {
protected:
    ConversionResult convertFile(const std::string& results) {
        writeFileBytes(path("FT01.F85"), results);
        writeFileBytes(path("pusty.mod"), templateText(0, 25));
        return convertResultFiles(path("FT01.F85"), path("pusty.mod"), path("transit.mod"));
    }

    // Needs one size for each of the rows and a conversion that has already written the module. A
    // value shows which series it came from, so a row filled from the wrong block fails even when
    // its length is right.
    void expectRows(const ConversionResult& r, const std::vector<int>& sizes) {
        for (std::size_t row = 0; row < r.samples.size(); ++row) {
            SampleRow expected;
            for (int n = 0; n < sizes[row]; ++n)
                expected.push_back(static_cast<int>(row + 1) * 10000 + n);
            EXPECT_EQ(r.samples[row], expected) << "row " << row + 1;
        }
        EXPECT_EQ(readFileBytes(path("transit.mod")), expectedModule(sizes[0]));
    }
};

TEST_P(FileConversion, WritesTheModuleAndRowsTheRulesGive) {
    const FileCase& c = GetParam();
    expectRows(convertFile(resultsFile(c)), c.rowSizes);
}

// Six filler lines keep a whole series: with v values the next marker is v + 7 lines on, and the
// block ends at v + 1. Without filler the last five values fall out, so 1003 give 998, and 700
// values with two filler lines give 697. A NUL ends the reading: in the third series it hides the
// later markers, so that row is the last one and keeps both values before the NUL.
INSTANTIATE_TEST_SUITE_P(
    Layouts, FileConversion,
    testing::Values(
        // Rows 1 to 4 are settled by the fifth marker: what follows is not
        // read and changes nothing.
        FileCase{"SevenSeries",
                 {{3, 6}, {4, 6}, {5, 6}, {6, 6}, {7, 6}, {2, 0}, {1, 0}},
                 "\r\n",
                 0,
                 0,
                 {3, 4, 5, 6}},
        // With fewer than five markers the last row runs to the end.
        FileCase{
            "FewerThanFiveMarkers", {{3, 6}, {1200, 0}, {40, 3}}, "\r\n", 0, 0, {3, 1001, 40, 0}},
        FileCase{"FourMarkersLastRowToTheEnd",
                 {{3, 6}, {4, 6}, {5, 6}, {30, 0}},
                 "\r",
                 0,
                 0,
                 {3, 4, 5, 30}},
        FileCase{"NulAfterTheFifthMarker",
                 {{3, 6}, {4, 6}, {5, 6}, {6, 6}, {7, 6}, {9, 0}},
                 "\r\n",
                 6,
                 0,
                 {3, 4, 5, 6}},
        FileCase{"NulInsideTheThirdSeries",
                 {{3, 6}, {4, 6}, {5, 6}, {6, 6}, {7, 6}},
                 "\n",
                 3,
                 2,
                 {3, 4, 2, 0}},
        // A marker within 5 lines of a row's last accepted sample still cuts
        // it: row 4 holds 1001 samples only once 5 lines show no marker.
        FileCase{"FifthMarkerJustAfterRowFourIsFull",
                 {{3, 6}, {4, 6}, {5, 6}, {1003, 0}, {7, 6}},
                 "\r\n",
                 0,
                 0,
                 {3, 4, 5, 998}},
        FileCase{"FirstSeriesCutByTheEndRule", {{700, 2}, {4, 6}}, "\r\n", 0, 0, {697, 4, 0, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

// Eight values and two bad lines put the second marker 11 lines after the first, so the block ends
// at its fifth value. A reader that converted values as they came would fail on the bad field
// before seeing the marker. As a plain TEST_F on a parameterized fixture, this case has no
// parameter and may not call GetParam().
TEST_F(FileConversion, ABadValueJustPastTheEndOfTheFirstSeriesIsNoError) {
    FileCase c{"", {{8, 0}, {4, 6}}, "\r\n", 0, 0, {}};
    std::string results = resultsFile(c);
    // Inside the five lines before the second marker: outside the block.
    const std::string bad = valueLine("  12x45.0") + "\r\n";
    results.insert(secondMarker(results), bad + bad);
    expectRows(convertFile(results), {5, 4, 0, 0});
}

TEST_F(FileConversion, LinesLongerThanAReadChunkAndFilesOverOneGibibyte) {
    // A line of 3 MiB inside the first series: the read chunks end inside
    // it, and the marker past its first 4096 bytes does not count.
    FileCase c{"", {{3, 0}, {4, 6}, {5, 6}, {6, 6}, {7, 6}}, "\r\n", 0, 0, {}};
    std::string results = resultsFile(c);
    const std::string longLine = std::string(5000, 'x') + kMarker + std::string(3 << 20, 'y');
    // The long line and the six empty ones put the next marker 11 lines after the first, so all
    // three values stay in the block. Were the marker inside the long line counted, it would come
    // four lines after the first and leave row 1 empty.
    results.insert(secondMarker(results), longLine + "\r\n" + std::string(6, '\n'));
    const std::size_t size = results.size();
    expectRows(convertFile(results), {3, 4, 5, 6});

    // The same series at the start of a file of 5 GiB: sparse, so cheap to
    // make, and held whole it would exceed the capacity of a text box.
    fs::resize_file(path("FT01.F85"), std::uintmax_t{5} << 30);
    // Makes sure the file really grew. The added bytes are zeros, and the fifth marker comes
    // before them, so the rows must match those of the short file.
    ASSERT_GT(fs::file_size(path("FT01.F85")), size);
    expectRows(convertResultFiles(path("FT01.F85"), path("pusty.mod"), path("transit.mod")),
               {3, 4, 5, 6});
}

} // namespace

// Read for the module alone, a long series stops at the last sample the
// module's row keeps; read for its count, it goes on to the series' end.
TEST(SeriesReaderHead, StopsAtTheLastSampleTheModuleKeeps) {
    // `ModuleHead` may stop early, `ModuleOnly` must read on. Both have to give the same 1001
    // samples and 512 assignments, so stopping early may change only the count of the series.
    for (const SeriesReader::Rows rows :
         {SeriesReader::Rows::ModuleHead, SeriesReader::Rows::ModuleOnly}) {
        SeriesReader reader(1, rows);
        LineStream stream(reader);
        std::size_t fed = 0;
        bool goingOn = stream.feed(kMarker + "\r\n");
        // `fed` also counts the line whose `feed` returned false, because the increment runs
        // before the condition is tested again. For `ModuleHead` that makes 1001 + 5 = 1006.
        for (int n = 1; goingOn && n <= 3000; ++n, ++fed) {
            // The first value an integer, the later ones "  100002." and on.
            const std::string field =
                n == 1 ? "   100001" : ("  " + std::to_string(100000 + n) + ".5").substr(0, 9);
            goingOn = stream.feed(valueLine(field) + "\r\n");
        }
        // Ends the text: no marker can follow now, so the last five lines also belong to the
        // series and `ModuleOnly` counts all 3000.
        stream.finish();
        const bool head = rows == SeriesReader::Rows::ModuleHead;
        // The 1001st sample is taken once five later lines have come.
        EXPECT_EQ(fed, head ? static_cast<std::size_t>(kMaxSamples) + 5 : 3000u);
        EXPECT_EQ(reader.moduleSamples().size(), static_cast<std::size_t>(kMaxSamples));
        EXPECT_EQ(reader.assignments().size(), static_cast<std::size_t>(kLastAssignedSample));
        if (head)
            EXPECT_LT(reader.moduleSeriesSamples(), 3000u);
        else
            EXPECT_EQ(reader.moduleSeriesSamples(), 3000u);
    }
}
