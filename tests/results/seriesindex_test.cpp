#include "results/seriesindex.h"

#include "common/filereader.h"
#include "tests/support/errortext.h"
#include "tests/support/resultstext.h"
#include "tests/support/scratchfolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// A value line with its break.
std::string value(const std::string& field) {
    return valueLine(field) + "\r\n";
}

std::string tail() {
    std::string text;
    for (int i = 0; i < 5; ++i)
        text += value("   999999");
    return text;
}

// A series: its marker line, a first sample `first`, then `later` samples
// counting up from first + 1 with a decimal part, then `extra`, then the
// five lines that lie too close to the next marker to belong to the series
// (and give no sample when no marker follows).
std::string series(int first, int later, const std::string& extra = {}) {
    std::string text = kMarker + "\r\n" + value(rightAligned(std::to_string(first), 9));
    for (int i = 1; i <= later; ++i)
        text += value(rightAligned(std::to_string(first + i), 7) + ".5");
    return text + extra + tail();
}

// Lines without a sample (too short) up to `length` bytes, ending on a
// break: a filler that moves what follows to a chosen place in the file.
std::string filler(std::size_t length) {
    std::string text;
    while (text.size() + 11 <= length)
        text += "x......\r\n";
    text.append(length - text.size() - 2, 'y');
    return text + "\r\n";
}

struct IndexCase {
    const char* name;
    std::string text;
    // Samples of each series, worked out by hand from the rules.
    std::vector<std::uint64_t> samples;
    friend void PrintTo(const IndexCase& c, std::ostream* out) { *out << c.name; }
};

std::vector<IndexCase> indexCases() {
    const std::size_t chunk = FileReader::kChunk;
    std::vector<IndexCase> cases;
    cases.push_back(
        {"ThreeSeriesOneWithoutSamples",
         "header\r\n" + series(100000, 3) + kMarker + "\r\nshort\r\n" + series(-200000, 1),
         {4, 0, 2}});
    // The second marker line straddles the first chunk's end, and the third
    // one's CR LF is split by the second chunk's end.
    {
        std::string text = series(300000, 2);
        text += filler(chunk - 5 - text.size());
        text += series(400000, 1);
        text += filler(2 * chunk - 1 - text.size() - kMarker.size());
        text += kMarker + "\r\n" + value("   500000");
        cases.push_back({"MarkersAcrossChunkBorders", text, {3, 2, 1}});
    }
    // Each chunk is read at its own place in the file: a NUL as the first
    // byte of the second chunk, a line longer than what is read of it
    // running across a chunk's end, and a file that ends with a full chunk.
    {
        std::string text = series(310000, 2);
        text += filler(chunk - text.size());
        text += std::string(1, '\0') + series(320000, 1);
        cases.push_back({"ANulStartsTheSecondChunk", text, {3}});
    }
    {
        std::string text = series(330000, 1);
        text += filler(chunk - 3000 - text.size());
        text += std::string(3 * LineList::kMaxLineRead, 'q') + "\r\n" + series(340000, 2);
        cases.push_back({"ALongLineAcrossAChunkBorder", text, {2, 3}});
    }
    {
        std::string text = series(350000, 2) + series(360000, 3);
        text += filler(2 * chunk - text.size());
        cases.push_back({"TheFileEndsWithAFullChunk", text, {3, 4}});
    }
    cases.push_back({"TheTextEndsAtANul",
                     series(600000, 2) + kMarker + "\r\n" + value("   700000") +
                         std::string(1, '\0') + series(800000, 4),
                     {3, 1}});
    cases.push_back({"OneMarkerRunsToTheLastLineWithoutABreak",
                     "a\r\n" + kMarker + "\r\n" + value("   900000") + valueLine("  1000.25"),
                     {2}});
    cases.push_back({"NoMarker", value("   100000") + "x      1  \r\n", {}});
    // Markers 3 lines apart: the first series would end before it starts.
    cases.push_back({"MarkersCloserThanSixLines",
                     kMarker + "\r\n" + value("   111111") + value("   222222") + series(5, 0),
                     {0, 1}});
    cases.push_back({"MoreThan1001Samples", series(-100000, 1499) + series(7, 2), {1500, 3}});
    cases.push_back({"LoneCrAndLfBreaks",
                     kMarker + "\r" + valueLine("   123456") + "\n" + valueLine(" 2345.5") + "\r" +
                         kMarker + "\n" + valueLine("   654321"),
                     {0, 1}});
    // A value that is not an integer ends the series and fails its module;
    // past the module's 1001 samples it only ends the series.
    cases.push_back({"ValuesThatAreNoIntegers",
                     series(10, 2) + kMarker + "\r\n" + value("    427.5") + tail() +
                         series(20, 1200, value(" 12x45.0")) + series(30, 1),
                     {3, 0, 1201, 2}});
    // Texts like the marker are no marker: five blanks before the 1, or two
    // after it; the marker after a value field still opens a series.
    cases.push_back({"MarkerLikeTextsAndAMarkerAfterTheValue",
                     series(40, 2, value("   123.5      1  x") + value("   124.5x     1   ")) +
                         valueLine("   500000") + "  " + kMarker + "\r\n" + value("   600.5") +
                         tail(),
                     {5, 2}});
    {
        std::string text = series(50, 3) + series(60, 2);
        std::string crOnly;
        for (char c : text)
            if (c != '\n')
                crOnly += c;
        cases.push_back({"CrOnlyBreaks", crOnly, {4, 3}});
    }
    return cases;
}

class IndexAgainstPoint : public ScratchFolderTest, public testing::WithParamInterface<IndexCase> {
protected:
    void SetUp() override {
        ScratchFolderTest::SetUp();
        writeFileBytes(path("pusty.mod"), templateText(21));
        writeFileBytes(path("FT01.F85"), GetParam().text);
    }
};

TEST_P(IndexAgainstPoint, EverySeriesIsWhatPointKGives) {
    const IndexCase& c = GetParam();
    const ResultsIndex index = indexResultsFile(path("FT01.F85"));
    ASSERT_EQ(index.series.size(), c.samples.size());
    EXPECT_EQ(index.size, c.text.size());

    for (std::size_t k = 1; k <= c.samples.size(); ++k) {
        SCOPED_TRACE("point " + std::to_string(k));
        const int point = static_cast<int>(k);
        const SeriesSummary& summary = index.series[k - 1];
        EXPECT_EQ(summary.samples, c.samples[k - 1]);

        // The marker line starts where the index says.
        ASSERT_TRUE(summary.offset == 0 || c.text[summary.offset - 1] == '\n' ||
                    c.text[summary.offset - 1] == '\r');
        const std::string line = c.text.substr(
            summary.offset, c.text.find_first_of("\r\n", summary.offset) - summary.offset);
        EXPECT_NE(line.find("      1   "), std::string::npos);

        const SampleRow all = readIndexedSeries(index, point);
        ASSERT_EQ(all.size(), summary.samples);
        if (!all.empty()) {
            EXPECT_EQ(summary.lowest, *std::min_element(all.begin(), all.end()));
            EXPECT_EQ(summary.highest, *std::max_element(all.begin(), all.end()));
        }

        const std::string byPoint = errorOf([&] {
            const ConversionResult r = convertResultFiles(path("FT01.F85"), path("pusty.mod"),
                                                          path("point.mod"), {}, point);
            // Beyond row 4 the module's bytes below say it.
            if (point <= 4) {
                const SampleRow& expected = r.samples[k - 1];
                EXPECT_TRUE(std::equal(expected.begin(), expected.end(), all.begin()));
            }
            EXPECT_EQ(r.moduleSamples, std::min<std::uint64_t>(summary.samples, kMaxSamples));
            EXPECT_EQ(static_cast<std::size_t>(r.assignmentLines), summary.moduleSamples());
        });
        const std::string byIndex = errorOf([&] {
            const ConversionResult r =
                convertIndexedSeries(index, point, path("pusty.mod"), path("index.mod"));
            EXPECT_EQ(r.modulePoint, point);
            EXPECT_EQ(r.samples[0].size(), std::min<std::uint64_t>(summary.samples, kMaxSamples));
            EXPECT_TRUE(std::equal(r.samples[0].begin(), r.samples[0].end(), all.begin()));
        });
        EXPECT_EQ(byIndex, byPoint);
        EXPECT_EQ(summary.notInteger, byPoint != "(no error)");
        EXPECT_EQ(readFileBytes(path("index.mod")), readFileBytes(path("point.mod")));
        std::filesystem::remove(path("index.mod"));
        std::filesystem::remove(path("point.mod"));
    }

    // Past the last series both say how many there are.
    const int past = static_cast<int>(c.samples.size()) + 1;
    const std::string byPoint = errorOf([&] {
        convertResultFiles(path("FT01.F85"), path("pusty.mod"), path("point.mod"), {}, past);
    });
    EXPECT_EQ(errorOf([&] { readIndexedSeries(index, past); }), byPoint);
    EXPECT_EQ(errorOf([&] { convertIndexedSeries(index, past, path("pusty.mod"), path("i.mod")); }),
              byPoint);
}

// The bytes fed in pieces of any size, so that markers, breaks and value
// fields fall across the pieces' ends and the 16-byte blocks inside them,
// give the index of the file.
TEST_P(IndexAgainstPoint, AnyPiecesGiveTheIndexOfTheFile) {
    const ResultsIndex index = indexResultsFile(path("FT01.F85"));
    const auto same = [](const SeriesSummary& a, const SeriesSummary& b) {
        return a.offset == b.offset && a.line == b.line && a.samples == b.samples &&
               a.lowest == b.lowest && a.highest == b.highest && a.notInteger == b.notInteger;
    };
    const std::vector<std::vector<std::size_t>> pieces{
        {1}, {5}, {16}, {17}, {4097}, {3, 1, 64, 15}, {7, 70000, 2}};
    for (const std::vector<std::size_t>& sizes : pieces) {
        SCOPED_TRACE("first piece " + std::to_string(sizes[0]));
        const std::vector<SeriesSummary> fed = indexResultsBytes(GetParam().text, sizes);
        EXPECT_TRUE(
            std::equal(fed.begin(), fed.end(), index.series.begin(), index.series.end(), same));
    }
}

// The chunks indexed side by side, joined, give the index read in turn,
// with one worker and with several, also where a chunk's end falls inside
// a CR LF, a marker, a value field or the 5 lines held before a marker.
TEST_P(IndexAgainstPoint, ChunksIndexedSideBySideGiveTheSameIndex) {
    const ResultsIndex index = indexResultsFile(path("FT01.F85"));
    const std::vector<std::vector<std::size_t>> reads{{}, {4097}, {64, 5000, 100003}};
    for (const std::vector<std::size_t>& sizes : reads)
        for (const unsigned workers : {1u, 2u, 5u}) {
            SCOPED_TRACE(std::to_string(workers) + " workers, first read " +
                         std::to_string(sizes.empty() ? FileReader::kChunk : sizes[0]));
            const IndexedText text = indexResultsText(GetParam().text, sizes, workers);
            EXPECT_EQ(text.series, index.series);
            EXPECT_EQ(text.nulLine, index.nulLine);
        }
}

INSTANTIATE_TEST_SUITE_P(Files, IndexAgainstPoint, testing::ValuesIn(indexCases()),
                         [](const auto& info) { return std::string(info.param.name); });

class SeriesIndexFiles : public ScratchFolderTest {};

TEST_F(SeriesIndexFiles, TheChecksumSeesEveryByteAlsoPastANul) {
    const std::string text = series(1, 1) + std::string(1, '\0') + std::string(3 << 20, 'z');
    writeFileBytes(path("FT01.F85"), text);
    std::string seen;
    const ResultsIndex index =
        indexResultsFile(path("FT01.F85"), [&](std::string_view chunk) { seen += chunk; });
    EXPECT_EQ(seen, text);
    EXPECT_EQ(index.size, text.size());
    EXPECT_EQ(index.series.size(), 1u);
}

// A file cut short or grown while its chunks are read side by side, after
// the first part is joined: refused as changed, whatever the chunks read
// ahead had met.
TEST_F(SeriesIndexFiles, AFileCutShortOrGrownWhileItIsReadIsRefused) {
    std::string text;
    while (text.size() < 5 * FileReader::kChunk)
        text += series(static_cast<int>(text.size() % 900000) + 100000, 40);
    for (const bool grow : {false, true}) {
        SCOPED_TRACE(grow ? "grown" : "cut short");
        writeFileBytes(path("FT01.F85"), text);
        bool first = true;
        const std::string error = errorOf([&] {
            indexResultsFile(path("FT01.F85"), {}, [&](const ResultsIndex&, std::uint64_t) {
                if (first) {
                    if (grow) {
                        std::ofstream(path("FT01.F85"), std::ios::binary | std::ios::app)
                            << series(5, 5);
                    } else {
                        std::filesystem::resize_file(path("FT01.F85"), FileReader::kChunk + 7);
                    }
                }
                first = false;
                return true;
            });
        });
        EXPECT_EQ(error, "plik wyników '" + path("FT01.F85") + "' zmienił się w czasie odczytu");
    }
}

// Small texts read a few bytes at a time, every chunk size from 1 on: each
// rule of where a series ends meets a chunk's end somewhere.
struct PartsCase {
    const char* name;
    std::string text;
    friend void PrintTo(const PartsCase& c, std::ostream* out) { *out << c.name; }
};

class ChunkBorders : public testing::TestWithParam<PartsCase> {};

TEST_P(ChunkBorders, EveryChunkSizeGivesTheIndexReadInTurn) {
    const IndexedText serial = indexResultsText(GetParam().text, {}, 0);
    for (std::size_t size = 1; size <= 48; ++size)
        for (const unsigned workers : {1u, 3u}) {
            SCOPED_TRACE("chunks of " + std::to_string(size) + ", " + std::to_string(workers) +
                         " workers");
            const IndexedText parallel = indexResultsText(GetParam().text, {size}, workers);
            EXPECT_EQ(parallel.series, serial.series);
            EXPECT_EQ(parallel.nulLine, serial.nulLine);
        }
}

INSTANTIATE_TEST_SUITE_P(
    Texts, ChunkBorders,
    testing::Values(
        PartsCase{"SeriesOfFewLinesCrLf", series(123456, 3) + series(-234567, 2) + series(7, 0)},
        // The next marker 1 to 5 lines after a value: what is held is dropped.
        PartsCase{"MarkersWithinFiveLines",
                  kMarker + "\r\n" + value("   111111") + kMarker + "\r\n" + value("   222222") +
                      value(" 3333.5") + kMarker + "\r\n" + value("   444444") + value(" 5555.5") +
                      value(" 6666.5") + value(" 7777.5") + value(" 8888.5") + kMarker + "\r\n"},
        // Lines without a sample before the first one: the first sample's
        // rule (the whole field) holds on in the next chunk.
        PartsCase{"FirstSampleAfterEmptyLines", "head\r\n" + kMarker + "\r\nshort\r\nx\r\n\r\n" +
                                                    value("  1234567") + value("  22222.5") +
                                                    tail()},
        PartsCase{"NotIntegerEndsTheSeriesAcrossChunks",
                  series(10, 2, value(" 12x45.0") + value("  77777.5")) + series(20, 1)},
        PartsCase{"LoneCrAndLf", kMarker + "\r" + valueLine("   123456") + "\n" +
                                     valueLine(" 2345.5") + "\r\r\n" + kMarker + "\n" +
                                     valueLine("   654321") + "\r"},
        PartsCase{"NulInsideTheSecondSeries", series(600000, 2) + kMarker + "\r\n" +
                                                  value("   700000") + "12" + std::string(1, '\0') +
                                                  series(800000, 4)},
        // Past the part of a line that is read, a NUL still ends the text.
        PartsCase{"NulFarIntoALongLine", series(1, 1) + std::string(4500, 'q') +
                                             std::string(1, '\0') + "q\r\n" + series(2, 2)},
        PartsCase{"NulRightAfterACr", series(1, 1) + "\r" + std::string(1, '\0') + "\n"},
        PartsCase{"NoBreakAtTheEnd",
                  "a\r\n" + kMarker + "\r\n" + value("   900000") + valueLine("  1000.25")}),
    [](const auto& info) { return std::string(info.param.name); });

// Lines longer than a chunk and than the part of a line that is read
// (LineList::kMaxLineRead): the chunks carry the line's start only, and the
// places of the later lines still count every byte.
TEST(ChunkBordersInLongLines, GiveTheIndexReadInTurn) {
    const std::string longLine(3 * LineList::kMaxLineRead + 11, 'q');
    const std::string text = longLine + "\r\n" + series(100000, 2) + kMarker + longLine + "\r\n" +
                             value("   200000") + valueLine("   300000") + longLine + "\n" +
                             series(5, 1) + longLine;
    const IndexedText serial = indexResultsText(text, {}, 0);
    ASSERT_EQ(serial.series.size(), 3u);
    for (const std::size_t size : {std::size_t{1000}, std::size_t{4096}, std::size_t{5003}})
        for (const unsigned workers : {1u, 4u}) {
            SCOPED_TRACE("chunks of " + std::to_string(size));
            EXPECT_EQ(indexResultsText(text, {size}, workers).series, serial.series);
        }
}

// "kończy bajt NUL w wierszu N": the line the NUL stands in, counted from 1,
// a CR LF once; no NUL, no line.
struct NulCase {
    const char* name;
    std::string text;
    std::uint64_t line;
};

class NulLine : public testing::TestWithParam<NulCase> {};

TEST_P(NulLine, IsTheLineTheNulStandsIn) {
    for (const unsigned workers : {0u, 2u}) {
        const IndexedText text = indexResultsText(GetParam().text, {7}, workers);
        EXPECT_EQ(text.nulLine, GetParam().line) << workers << " workers";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Texts, NulLine,
    testing::Values(NulCase{"None", "a\r\nb\r\n", 0},
                    NulCase{"FirstByte", std::string(1, '\0') + "a\r\n", 1},
                    NulCase{"InsideLineThree", "a\r\nb\nc" + std::string(1, '\0'), 3},
                    NulCase{"AfterABreak", "a\rb\r\n" + std::string(1, '\0') + "\r\n", 3},
                    NulCase{"AfterAMarker", kMarker + "\r\n" + std::string(1, '\0'), 2}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SeriesIndexFiles, ANulIsNamedWithItsLineAndTheSeriesNotRead) {
    writeFileBytes(path("FT01.F85"), series(1, 1) + "x" + std::string(1, '\0') + series(2, 2));
    const ResultsIndex index = indexResultsFile(path("FT01.F85"));
    EXPECT_EQ(index.series.size(), 1u);
    EXPECT_EQ(resultsNulNote(index), "tekst pliku wyników '" + path("FT01.F85") +
                                         "' kończy bajt NUL w wierszu 9, więc serii zapisanych po "
                                         "nim nie odczytano");
    writeFileBytes(path("FT01.F85"), series(1, 1));
    EXPECT_EQ(resultsNulNote(indexResultsFile(path("FT01.F85"))), "");
}

// A checksum that fails stops the reading: its error reaches the caller,
// and every thread has ended (the sanitizer build sees any that has not).
TEST_F(SeriesIndexFiles, AFailingChecksumStopsTheReading) {
    std::string text;
    for (int i = 0; i < 100; ++i)
        text += series(i + 100000, 3000);
    writeFileBytes(path("FT01.F85"), text);
    std::size_t chunks = 0;
    EXPECT_EQ(errorOf([&] {
                  indexResultsFile(path("FT01.F85"), [&](std::string_view) {
                      if (++chunks == 3)
                          throw UserError("dysk odmówił");
                  });
              }),
              "dysk odmówił");
    EXPECT_EQ(chunks, 3u);
}

TEST_F(SeriesIndexFiles, AFolderOrAMissingFileFailsAsTheConversionDoes) {
    for (const std::string& name : {std::string("missing.F85"), std::string("folder")}) {
        std::filesystem::create_directory(path("folder"));
        EXPECT_EQ(errorOf([&] { indexResultsFile(path(name)); }),
                  errorOf([&] { convertResultFiles(path(name), path("t"), path("m")); }));
    }
}

// What can happen to a results file while a viewer holds its index: cut
// short, replaced by a new run's file of the same size, rewritten in place
// with the same size.
struct Change {
    const char* name;
    void (*apply)(const std::filesystem::path& file, const std::string& now);
};

class AChangedFile : public ScratchFolderTest, public testing::WithParamInterface<Change> {};

TEST_P(AChangedFile, IsNeverReadAtTheOldPlaces) {
    const std::string before = series(1, 3) + series(2, 3) + series(3, 3);
    writeFileBytes(path("FT01.F85"), before);
    writeFileBytes(path("pusty.mod"), templateText(20));
    const ResultsIndex index = indexResultsFile(path("FT01.F85"));
    // Another run's file: series 2 now starts where series 1 did.
    std::string after = series(70, 3) + series(80, 3) + series(90, 3);
    ASSERT_EQ(after.size(), before.size());
    GetParam().apply(path("FT01.F85"), after);

    const std::string changed =
        "plik wyników '" + path("FT01.F85") + "' zmienił się, odkąd go odczytano";
    EXPECT_EQ(errorOf([&] { readIndexedSeries(index, 2); }).rfind(changed, 0), 0u);
    EXPECT_EQ(errorOf([&] {
                  convertIndexedSeries(index, 2, path("pusty.mod"), path("transit.mod"));
              }).rfind(changed, 0),
              0u);
    EXPECT_FALSE(std::filesystem::exists(path("transit.mod")));
}

INSTANTIATE_TEST_SUITE_P(
    Changes, AChangedFile,
    testing::Values(Change{"CutShort",
                           [](const std::filesystem::path& file, const std::string& now) {
                               writeFileBytes(file, now.substr(0, now.size() / 2));
                           }},
                    Change{"ReplacedBySameSize",
                           [](const std::filesystem::path& file, const std::string& now) {
                               const std::filesystem::path next = file.string() + ".nowy";
                               writeFileBytes(next, now);
                               std::filesystem::rename(next, file);
                           }},
                    Change{"RewrittenInPlace",
                           [](const std::filesystem::path& file, const std::string& now) {
                               const auto written = std::filesystem::last_write_time(file);
                               std::fstream out(file,
                                                std::ios::binary | std::ios::in | std::ios::out);
                               out.write(now.data(), static_cast<std::streamsize>(now.size()));
                               out.close();
                               // Later, however coarse the file system's clock.
                               std::filesystem::last_write_time(file,
                                                                written + std::chrono::seconds(2));
                           }}),
    [](const testing::TestParamInfo<Change>& info) { return std::string(info.param.name); });

} // namespace
