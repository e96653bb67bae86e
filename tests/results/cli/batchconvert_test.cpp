/*
 * Drives the batch converter through its argument list and checks the exit status, the two output
 * streams and the bytes of the files left in the test's folder. A test lays out results files and
 * templates, calls run, then reads mOut, mErr and the modules; the checks after a second call rely
 * on the streams holding that call's text alone. Status 0 means that the call succeeded, 1 that a
 * file, a point or the report failed, and 2 that the call was refused before anything was written.
 * Scenarios with many variants are table-driven: a case struct holds inputs and expected text, a
 * class joins it to the fixture, and an instantiation lists the cases.
 */
#include "results/cli/batchconvert.h"

#include "common/fileerror.h"
#include "results/conversion.h"
#include "tests/results/cli/batchconvertfixture.h"
#include "tests/support/systemerrors.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

using namespace batchconvert_test;

// The results window converts with the working directory set to the
// results file's folder and the plain names "pusty.mod" and "transit.mod".
std::string convertAsTheWizard(const fs::path& dir) {
    // The working directory belongs to the whole process, so it is saved here and put back after
    // the catch block. A conversion that throws therefore leaves later tests with the directory
    // they expect.
    const fs::path before = fs::current_path();
    fs::current_path(dir);
    std::string failure;
    // A failure becomes its message and a success the empty string, so the caller can compare one
    // value and still see the reason when the comparison fails.
    try {
        // The results path is built from dir, which must be absolute: a relative one would be
        // resolved a second time from inside that folder. The two plain names are resolved against
        // the directory just entered.
        convertResultFiles((dir / "FT01.F85").string(), "pusty.mod", "transit.mod");
    } catch (const std::exception& error) {
        failure = error.what();
    }
    fs::current_path(before);
    return failure;
}

// One input pair for both routes: the text of the results file and the number of lines in the
// template.
struct SameModuleCase {
    const char* name;
    std::string results;
    int templateLines;
};

class SameModule : public BatchConvert, public ::testing::WithParamInterface<SameModuleCase> {};

TEST_P(SameModule, TheWizardAndTheBatchWriteTheSameBytes) {
    const SameModuleCase& c = GetParam();
    // The two routes get separate folders with the same contents. In a shared folder the second
    // conversion would overwrite the first transit.mod, and the comparison below would hold a file
    // against itself.
    writeCase("wizard", c.results, c.templateLines);
    writeCase("batch", c.results, c.templateLines);

    // This is an assertion that stops the test, because without the wizard's module there is
    // nothing to compare the batch's with.
    ASSERT_EQ(convertAsTheWizard(mDir / "wizard"), "");
    EXPECT_EQ(run({path("batch/FT01.F85")}), 0) << mErr.str();
    EXPECT_EQ(mErr.str(), "");
    EXPECT_EQ(readFileBytes(path("batch/transit.mod")), readFileBytes(path("wizard/transit.mod")));
}

// Nineteen lines is the shortest template that is accepted; the NoSample cases refuse one of
// eighteen. The CrOnlyBreaks case ends its lines with a bare carriage return, so both routes must
// split lines there too. The lambda turns each case's name into part of the test name, which
// GoogleTest allows to hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Fixtures, SameModule,
    ::testing::Values(SameModuleCase{"ThreePoints", threePoints(), 20},
                      SameModuleCase{"TemplateOfNineteenLines", threePoints(), 19},
                      SameModuleCase{"CrOnlyBreaks", kMarker + "\r" + valueLine("     1000") + "\r",
                                     20}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BatchConvert, TheResultsWindowFixtureGivesItsExpectedModule) {
    // The stored folder holds the input, the template and the expected module. The inputs are
    // copied out first, since the converter writes transit.mod beside the results file and would
    // otherwise overwrite the expected one.
    const fs::path data = fs::path(VELUNOR_RESULTS_TEST_DATA) / "several-points";
    fs::create_directory(mDir / "case");
    fs::copy_file(data / "FT01.F85", mDir / "case/FT01.F85");
    fs::copy_file(data / "pusty.mod", mDir / "case/pusty.mod");

    EXPECT_EQ(run({path("case/FT01.F85")}), 0) << mErr.str();
    EXPECT_EQ(readFileBytes(path("case/transit.mod")), readFileBytes(data / "transit.mod"));
}

TEST_F(BatchConvert, ReportsEachFileAndHonoursTemplateAndOutput) {
    writeCase("a", threePoints());
    writeFileBytes(path("shared/template.mod"), templateText(19));

    EXPECT_EQ(run({path("a/FT01.F85")}), 0);
    // The numbers after "próbki punktów 1–4" count the samples of each of the first four points.
    // The first of them agrees with the module's count of 3, as the module is filled from point 1
    // by default. The fourth point is absent and counts as 0.
    EXPECT_EQ(mOut.str(), path("a/FT01.F85") + " → " + path("a/transit.mod") +
                              ": próbki w module: 3; próbki punktów 1–4: 3, 2, 3, 0\n");

    // The folder "out" does not exist yet, and the converter does not create it for --output, so
    // the same call fails here and succeeds once the folder is made. The value of an option may
    // follow as the next argument or after "=".
    EXPECT_EQ(run({"--template", path("shared/template.mod"), "--output=" + path("out/x.mod"),
                   path("a/FT01.F85")}),
              1);
    EXPECT_EQ(
        mErr.str().rfind(path("a/FT01.F85") + ": Cannot create file \"" + path("out/x.mod"), 0), 0u)
        << mErr.str();
    fs::create_directory(mDir / "out");
    EXPECT_EQ(run({"--template", path("shared/template.mod"), "--output=" + path("out/x.mod"),
                   path("a/FT01.F85")}),
              0)
        << mErr.str();
    // The assignments go in after the template's nineteenth line, so with a template of exactly
    // nineteen lines they end the module. Each value keeps its nine-character field, for instance
    // "   -850.5", with the decimals that the CSV drops.
    EXPECT_EQ(readFileBytes(path("out/x.mod")),
              templateText(19) + "W[1]:=     1200\r\nW[2]:=   -850.5\r\nW[3]:=2500000.0\r\n");
}

TEST_F(BatchConvert, GoodFilesAreWrittenAndAFailedOneKeepsItsEarlierModule) {
    writeCase("good1", threePoints());
    // The first field of a series is read whole as an integer, so "  12.5   " is refused. Later
    // fields are cut at the "." instead, which is why the same decimals would pass on a second
    // line.
    writeCase("badint", kMarker + "\n" + valueLine("  12.5   ") + "\n");
    writeFileBytes(path("badint/transit.mod"), "earlier module\r\n");
    writeCase("noseries", "nothing here\n");
    writeCase("good2", kMarker + "\n" + valueLine("     1000") + "\n");
    // Only the results file is written here, without a template beside it. The message expected
    // below shows that the default template is looked for as pusty.mod in the folder of the
    // results file.
    writeFileBytes(path("notemplate/FT01.F85"), threePoints());

    // The good files stand first and last, with the four failing ones between them. That shows
    // that a failure neither stops the files after it nor undoes the ones before, while the status
    // for the whole run is still 1.
    EXPECT_EQ(run({path("good1/FT01.F85"), path("badint/FT01.F85"), path("missing/FT01.F85"),
                   path("noseries/FT01.F85"), path("notemplate/FT01.F85"), path("good2/FT01.F85")}),
              1);

    // The complete text is compared, so the messages must come in the order of the arguments, one
    // line for each failed file and none for the good ones.
    EXPECT_EQ(mErr.str(),
              path("badint/FT01.F85") + ": '  12.5   ' is not a valid integer value.\n" +
                  path("missing/FT01.F85") + ": Cannot open file \"" + path("missing/FT01.F85") +
                  "\". " + systemErrorText(kNoSuchFolder) + ".\n" + path("noseries/FT01.F85") +
                  ": W pliku wyników nie znaleziono serii wartości punktu.\n" +
                  path("notemplate/FT01.F85") + ": Cannot open file \"" +
                  path("notemplate/pusty.mod") + "\". " + systemErrorText(kNoSuchFile) + ".\n");
    EXPECT_EQ(readFileBytes(path("badint/transit.mod")), "earlier module\r\n");
    EXPECT_FALSE(fs::exists(mDir / "noseries/transit.mod"));
    EXPECT_FALSE(fs::exists(mDir / "notemplate/transit.mod"));
    EXPECT_TRUE(fs::exists(mDir / "good1/transit.mod"));
    // The template of twenty lines is split by the single assignment: nineteen lines come before
    // it, and the last line, "T19", after it.
    EXPECT_EQ(readFileBytes(path("good2/transit.mod")),
              templateText(19) + "W[1]:=     1000\r\n" + "T19\r\n");

    std::istringstream lines(mOut.str());
    std::string line;
    int count = 0;
    // A converted file gives one line on the output stream, so two good files out of six must
    // leave exactly two lines.
    while (std::getline(lines, line))
        ++count;
    EXPECT_EQ(count, 2);
}

TEST_F(BatchConvert, AFolderGivenAsResultsFileFailsOnlyThatFile) {
    // A folder takes the place of the results file, so the path exists but cannot be read as a
    // file. Only the start of the message is compared, which leaves the system's own reason open.
    fs::create_directories(mDir / "dir/FT01.F85");
    writeFileBytes(path("dir/pusty.mod"), templateText(20));
    EXPECT_EQ(run({path("dir/FT01.F85")}), 1);
    EXPECT_EQ(mErr.str().rfind(path("dir/FT01.F85") + ": Cannot open file \"", 0), 0u);
    EXPECT_FALSE(fs::exists(mDir / "dir/transit.mod"));
}

TEST_F(BatchConvert, SamplesAreWrittenAsCsv) {
    writeCase("a", threePoints());
    EXPECT_EQ(run({"--samples", path("a/samples.csv"), path("a/FT01.F85")}), 0) << mErr.str();
    // Rows are samples and columns are points. A point with fewer samples leaves its cell empty,
    // as point 2 does in row 3, and point 4 has no samples at all. The values are the integers
    // before the ".", so the -850.5 of the module stands here as -850.
    EXPECT_EQ(readFileBytes(path("a/samples.csv")), "probka,punkt_1,punkt_2,punkt_3,punkt_4\n"
                                                    "1,1200,2000,-5000,\n"
                                                    "2,-850,1500,-49999,\n"
                                                    "3,2500000,,7,\n");
    EXPECT_TRUE(fs::exists(mDir / "a/transit.mod"));

    // A table without samples still gives the header, so a reader finds the same columns in an
    // empty file.
    EXPECT_EQ(samplesCsv(SampleTable{}), "probka,punkt_1,punkt_2,punkt_3,punkt_4\n");
}

TEST_F(BatchConvert, AFailedConversionWritesNoCsv) {
    // The file holds no series, so the conversion fails, and the CSV that was asked for must not
    // appear either.
    writeCase("a", "nothing here\n");
    EXPECT_EQ(run({"--samples", path("a/samples.csv"), path("a/FT01.F85")}), 1);
    EXPECT_FALSE(fs::exists(mDir / "a/samples.csv"));
}

// One output that cannot be written is found before the other is: the
// earlier module and samples stay as they were, and the message says that
// neither was written.
struct UnwritableCase {
    const char* name;
    // In the folder; the one in "nodir/" cannot be written.
    const char* module;
    const char* samples;
    const char* manifest;
    // After the results file's name; "@m", "@s", "@r" stand for the three
    // paths, "@e" for "Cannot create file \"<the one in nodir>\". <no such
    // folder>".
    const char* says;
};

class UnwritableOutput : public BatchConvert,
                         public ::testing::WithParamInterface<UnwritableCase> {};

TEST_P(UnwritableOutput, WritesNoneOfTheFilesOutputs) {
    writeCase("a", threePoints());
    // All three outputs already exist with known contents, and the list of files is taken after
    // that. The test can then tell an overwritten file, by its bytes, from a new or leftover one,
    // by the list.
    writeFileBytes(path("a/m.mod"), "earlier module\r\n");
    writeFileBytes(path("a/x.csv"), "earlier samples\n");
    writeFileBytes(path("a/r.csv"), "earlier record\n");
    const std::vector<std::string> before = filesUnder();
    const std::string module = path(GetParam().module);
    const std::string samples = path(GetParam().samples);
    const std::string manifest = path(GetParam().manifest);

    // The three outputs go to explicit paths, so each case can move just one of them into the
    // missing folder while the other two stay writable.
    EXPECT_EQ(run({"--template", path("a/pusty.mod"), "--output", module, "--samples", samples,
                   "--manifest", manifest, path("a/FT01.F85")}),
              1);
    // No line of success may appear, even though the conversion itself would have worked.
    EXPECT_EQ(mOut.str(), "");
    std::string says = GetParam().says;
    // Exactly one of the three paths lies in "nodir", and each expected text holds "@e" once, so a
    // single replacement is enough. It must find its mark: replacing at npos would throw. A new
    // case has to keep both conditions.
    for (const std::string& unwritable : {module, samples, manifest})
        if (unwritable.find("nodir") != std::string::npos)
            says.replace(says.find("@e"), 2,
                         "Cannot create file \"" + unwritable + "\". " +
                             systemErrorText(kNoSuchFolder));
    // The marks for the paths are replaced until none is left. For RecordInNoFolder, "@r" becomes
    // the path of nodir/r.csv, "@m" that of a/m.mod and "@s" that of a/x.csv.
    for (const auto& [mark, file] : {std::pair{"@m", module}, {"@s", samples}, {"@r", manifest}})
        for (std::size_t at; (at = says.find(mark)) != std::string::npos;)
            says.replace(at, 2, file);
    // The closing period is added here for every case, so the texts in the table end without one.
    EXPECT_EQ(mErr.str(), path("a/FT01.F85") + ": " + says + ".\n");
    EXPECT_EQ(filesUnder(), before);
    EXPECT_EQ(readFileBytes(path("a/m.mod")), "earlier module\r\n");
    EXPECT_EQ(readFileBytes(path("a/x.csv")), "earlier samples\n");
    EXPECT_EQ(readFileBytes(path("a/r.csv")), "earlier record\n");
}

INSTANTIATE_TEST_SUITE_P(
    Outputs, UnwritableOutput,
    ::testing::Values(
        UnwritableCase{"ModuleInNoFolder", "nodir/m.mod", "a/x.csv", "a/r.csv", "@e"},
        UnwritableCase{"SamplesInNoFolder", "a/m.mod", "nodir/x.csv", "a/r.csv",
                       "nie zapisano próbek do '@s': @e; modułu '@m' również nie zapisano"},
        UnwritableCase{"RecordInNoFolder", "a/m.mod", "a/x.csv", "nodir/r.csv",
                       "nie zapisano zapisu konwersji do '@r': @e; modułu '@m' ani próbek '@s' "
                       "również nie zapisano"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BatchConvert, AHardLinkIsTheFileItLinksTo) {
    writeCase("a", threePoints());
    fs::create_directory(mDir / "b");
    // A hard link gives one file two names that share no text, so comparing paths, even normalised
    // ones, would not show that they are the same file.
    fs::create_hard_link(mDir / "a/FT01.F85", mDir / "b/wyniki.F85");
    fs::create_hard_link(mDir / "a/pusty.mod", mDir / "b/szablon.mod");
    const std::vector<std::string> before = filesUnder();

    // The output names the link, yet the message names the results file as it was given on the
    // command line. The second call does the same with a link to the template.
    EXPECT_EQ(run({"--output", path("b/wyniki.F85"), path("a/FT01.F85")}), 2);
    EXPECT_EQ(mErr.str(), "velunor-convert: moduł dla '" + path("a/FT01.F85") +
                              "' nadpisałby plik wyników '" + path("a/FT01.F85") +
                              "'; niczego nie zapisano\n");
    EXPECT_EQ(run({"--template", path("a/pusty.mod"), "--output", path("b/szablon.mod"),
                   path("a/FT01.F85")}),
              2);
    EXPECT_NE(mErr.str().find("nadpisałby szablon '" + path("a/pusty.mod") + "'"),
              std::string::npos)
        << mErr.str();
    EXPECT_EQ(filesUnder(), before);
    EXPECT_EQ(readFileBytes(path("a/pusty.mod")), templateText(20));
}

// Each call would make two outputs meet on one file, or an output destroy
// an input; it must stop with status 2 before anything is written.
struct ClashCase {
    const char* name;
    std::vector<std::string> args; // "@" stands for the test's folder
    // The empty default matches every message, because searching for an empty string succeeds at
    // position 0. Such a case checks only what all clashes have in common.
    const char* says = "";
};

class Clash : public BatchConvert, public ::testing::WithParamInterface<ClashCase> {};

TEST_P(Clash, WritesNothing) {
    // Folder "a" holds two results files, whose modules would both be a/transit.mod by default.
    // Folder "b" holds one that clashes with nothing.
    writeCase("a", threePoints());
    writeFileBytes(path("a/FT02.F85"), threePoints());
    writeCase("b", threePoints());
    const std::vector<std::string> before = filesUnder();

    std::vector<std::string> args;
    // The argument is taken by value because it is changed, and the shared case must stay as it
    // is. Only the first "@" is replaced, so an argument can hold just one.
    for (std::string arg : GetParam().args) {
        if (const std::size_t at = arg.find('@'); at != std::string::npos)
            arg.replace(at, 1, mDir.string());
        args.push_back(arg);
    }
    EXPECT_EQ(run(args), 2);
    EXPECT_EQ(mOut.str(), "");
    EXPECT_NE(mErr.str().find("niczego nie zapisano"), std::string::npos) << mErr.str();
    EXPECT_NE(mErr.str().find(GetParam().says), std::string::npos) << mErr.str();
    // A clash is no mistake in the options: help would not help.
    EXPECT_EQ(mErr.str().find("--help"), std::string::npos) << mErr.str();
    // Comparing the whole list of files shows that no conversion took place, not even one for a
    // file that comes before the clash on the command line.
    EXPECT_EQ(filesUnder(), before);
}

// In the first two cases the harmless b/FT01.F85 comes first: a converter that checked file by
// file would already have written its module when it met the clash. In the last case the
// template's path is the one where --all-points would put the module of point 3, so paths made up
// by the converter are checked like those given by the user.
INSTANTIATE_TEST_SUITE_P(
    Calls, Clash,
    ::testing::Values(
        ClashCase{"TwoResultsInOneFolder", {"@/b/FT01.F85", "@/a/FT01.F85", "@/a/FT02.F85"}},
        ClashCase{"DotDotNamesTheSameFolder",
                  {"@/b/FT01.F85", "@/b/../a/FT01.F85", "@/a/FT02.F85"}},
        ClashCase{"OneFileTwice", {"@/a/FT01.F85", "@/a/./FT01.F85"}},
        ClashCase{"SamplesOntoTheModule",
                  {"--samples", "@/a/transit.mod", "@/a/FT01.F85"},
                  " trafiłyby do tego samego pliku "},
        ClashCase{"SamplesOntoTheResults",
                  {"--samples", "@/a/FT01.F85", "@/a/FT01.F85"},
                  "FT01.F85' nadpisałyby plik wyników "},
        ClashCase{"OutputOntoTheResults",
                  {"--output", "@/a/FT01.F85", "@/a/FT01.F85"},
                  "FT01.F85' nadpisałby plik wyników "},
        ClashCase{"OutputOntoTheTemplate", {"--output", "@/a/pusty.mod", "@/a/FT01.F85"}},
        ClashCase{"ManifestOntoTheModule",
                  {"--manifest", "@/a/transit.mod", "@/a/FT01.F85"},
                  " trafiłyby do tego samego pliku "},
        ClashCase{
            "APointsModuleOntoTheTemplate",
            {"--all-points", "@/m", "--template", "@/m/punkt-003/transit.mod", "@/a/FT01.F85"},
            "nadpisałby szablon '"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BatchConvert, ClashingFoldersNamedRelativelyAreFound) {
    writeCase("a", threePoints());
    writeFileBytes(path("a/FT02.F85"), threePoints());
    const fs::path before = fs::current_path();
    // The names are relative, so they mean something only from inside the test's folder. Folder
    // "b" is not created here, so "b/../a" has to be recognised as "a" without a "b" on the disk.
    fs::current_path(mDir);
    const int status = run({"a/FT01.F85", "b/../a/FT02.F85"});
    // The directory is put back before the checks.
    fs::current_path(before);
    EXPECT_EQ(status, 2);
    EXPECT_FALSE(fs::exists(mDir / "a/transit.mod"));
}

struct UsageCase {
    const char* name;
    std::vector<std::string> args;
    // The empty default matches any message, so those cases check only the status, the prefix and
    // the pointer to the help.
    const char* says = "";
};

class Usage : public BatchConvert, public ::testing::WithParamInterface<UsageCase> {};

TEST_P(Usage, IsRefusedWithStatusTwo) {
    // The files named in the cases are not created, and a file that cannot be opened gives status
    // 1. Status 2 therefore shows that the options are judged before any file is read.
    EXPECT_EQ(run(GetParam().args), 2);
    EXPECT_EQ(mOut.str(), "");
    EXPECT_EQ(mErr.str().rfind("velunor-convert: ", 0), 0u) << mErr.str();
    EXPECT_NE(mErr.str().find("velunor-convert --help"), std::string::npos);
    EXPECT_NE(mErr.str().find(GetParam().says), std::string::npos) << mErr.str();
}

// The --point cases stand on both sides of the limits: 2147483647 is the largest number accepted
// and 2147483648 is told as too large, while -2147483649 gets the message for numbers below 1. A
// sign is refused even in "+3". The repeated options mix the two spellings, "--point 2" and
// "--point=3", so both must count as the same option.
INSTANTIATE_TEST_SUITE_P(
    Calls, Usage,
    ::testing::Values(
        UsageCase{"NoResultsFile", {}}, UsageCase{"OnlyOptions", {"--template", "t.mod"}},
        UsageCase{"UnknownOption", {"--fast", "FT01.F85"}},
        UsageCase{"MissingValue", {"FT01.F85", "--output"}},
        UsageCase{"RepeatedOption", {"--template", "a", "--template=b", "FT01.F85"}},
        UsageCase{"OutputWithTwoFiles", {"--output", "x.mod", "a/FT01.F85", "b/FT01.F85"}},
        UsageCase{"SamplesWithTwoFiles", {"--samples", "x.csv", "a/FT01.F85", "b/FT01.F85"}},
        UsageCase{
            "EmptyOutputName", {"--output=", "FT01.F85"}, "pusta nazwa pliku w opcji '--output'"},
        UsageCase{"EmptyTemplateName",
                  {"--template", "", "FT01.F85"},
                  "pusta nazwa pliku w opcji '--template'"},
        UsageCase{"EmptySamplesName",
                  {"--samples=", "FT01.F85"},
                  "pusta nazwa pliku w opcji '--samples'"},
        UsageCase{"EmptyResultsName", {"FT01.F85", ""}, "pusta nazwa pliku wyników"},
        UsageCase{"PointZero", {"--point", "0", "FT01.F85"}, "od 1 wzwyż, a nie '0'"},
        UsageCase{"PointNegative", {"--point=-2", "FT01.F85"}, "od 1 wzwyż, a nie '-2'"},
        UsageCase{"PointNotANumber", {"--point=3a", "FT01.F85"}, "od 1 wzwyż, a nie '3a'"},
        UsageCase{"PointSigned", {"--point", "+3", "FT01.F85"}, "od 1 wzwyż, a nie '+3'"},
        UsageCase{"PointPastTheIntegers",
                  {"--point", "99999999999", "FT01.F85"},
                  "numer punktu w opcji '--point' jest za duży: '99999999999' (największy to "
                  "2147483647)"},
        UsageCase{"PointOnePastTheLargest",
                  {"--point=2147483648", "FT01.F85"},
                  "jest za duży: '2147483648'"},
        UsageCase{"PointPastTheNegatives",
                  {"--point=-2147483649", "FT01.F85"},
                  "od 1 wzwyż, a nie '-2147483649'"},
        UsageCase{"PointEmpty", {"--point=", "FT01.F85"}, "od 1 wzwyż, a nie ''"},
        UsageCase{"PointMissing", {"FT01.F85", "--point"}, "wymaga numeru punktu"},
        UsageCase{"AllPointsWithTwoFiles",
                  {"--all-points", "m", "a/FT01.F85", "b/FT01.F85"},
                  "opcji '--all-points' można użyć tylko z jednym plikiem wyników"},
        UsageCase{"AllPointsWithPoint",
                  {"--all-points", "m", "--point", "2", "FT01.F85"},
                  "opcji '--point' nie można łączyć z opcją '--all-points'"},
        UsageCase{"AllPointsWithManifest",
                  {"--all-points=m", "--manifest", "x.csv", "FT01.F85"},
                  "opcji '--manifest' nie można łączyć"},
        UsageCase{"EmptyAllPointsName",
                  {"--all-points=", "FT01.F85"},
                  "pusta nazwa folderu w opcji '--all-points'"},
        UsageCase{"ManifestWithTwoFiles",
                  {"--manifest", "x.csv", "a/FT01.F85", "b/FT01.F85"},
                  "opcji '--manifest' można użyć tylko z jednym plikiem wyników"},
        UsageCase{"PointRepeated",
                  {"--point", "2", "--point=3", "FT01.F85"},
                  "opcję '--point' podano więcej niż raz"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BatchConvert, AllPointsWritesWhatPointKWritesAndRecordsARefusedPoint) {
    // The text adds a fourth series without a value. The five " x" lines before its marker are
    // needed because the last five lines before a marker do not belong to the series above;
    // without them, point 3 would lose real samples.
    writeCase("a", threePoints() + " x\n x\n x\n x\n x\n" + kMarker + "\n x\n");
    EXPECT_EQ(run({"--all-points", path("m"), path("a/FT01.F85")}), 1);
    const std::string out = mOut.str();
    const std::string err = mErr.str();
    EXPECT_NE(err.find(path("a/FT01.F85") +
                       ": punkt 4: w serii wartości punktu 4 nie ma żadnej próbki; nie zapisano '" +
                       path("m/punkt-004/transit.mod") + "'\n"),
              std::string::npos)
        << err;
    EXPECT_NE(out.find("zapis konwersji: " + path("m/manifest.csv")), std::string::npos) << out;
    // Each module from --all-points must equal, byte for byte, the one that a separate --point run
    // writes for the same point. The loop covers the three points that have samples.
    for (int k = 1; k <= 3; ++k) {
        ASSERT_EQ(
            run({"--point", std::to_string(k), "--output", path("p.mod"), path("a/FT01.F85")}), 0);
        EXPECT_EQ(readFileBytes(path("m/punkt-00" + std::to_string(k) + "/transit.mod")),
                  readFileBytes(path("p.mod")))
            << k;
    }
    // The refused point leaves no empty folder behind.
    EXPECT_FALSE(fs::exists(path("m/punkt-004")));
    const std::string manifest = readFileBytes(path("m/manifest.csv"));
    // Five line ends are the header and four rows: the refused point 4 has its row in the record
    // too, although it has no module.
    EXPECT_EQ(std::count(manifest.begin(), manifest.end(), '\n'), 5);
    EXPECT_NE(manifest.find("\r\n4;" + path("a/FT01.F85") + ";"), std::string::npos);
}

// A file of many points gives a few lines: the refusals, how far the run
// got on one line rewritten in place, the summary at the end.
TEST_F(BatchConvert, AllPointsTellsTheTerminalTheRefusalsAndASummaryNotEveryPoint) {
    writeCase("a", threePoints() + " x\n x\n x\n x\n x\n" + kMarker + "\n x\n");
    // The streams are emptied by hand because the converter is called directly here, to pass the
    // last argument that turns on the terminal's form of the report.
    mOut.str({});
    mErr.str({});
    EXPECT_EQ(runBatchConvert({"--all-points", path("m"), path("a/FT01.F85")}, mOut, mErr, true),
              1);
    EXPECT_EQ(mOut.str(), "Zapisano moduły 3 z 4 punktów (folder punkt-NNN na punkt) i zapis "
                          "konwersji " +
                              path("m/manifest.csv") +
                              ". Bez modułu: 1 (powód w kolumnie \"uwagi\" zapisu konwersji).\n"
                              "zapis konwersji: " +
                              path("m/manifest.csv") + "\n");
    // The progress line is blanked with spaces before any other line.
    const std::string blank = "\r" + std::string(11, ' ') + "\r";
    // The order matters: the progress line is cleared before the refusal of point 4 is printed,
    // then drawn again as "punkt 4 z 4" and cleared once more at the end. Without the clearing,
    // remains of the progress line would stand in the text that follows.
    EXPECT_EQ(mErr.str(), "\rpunkt 1 z 4\rpunkt 2 z 4\rpunkt 3 z 4" + blank + path("a/FT01.F85") +
                              ": punkt 4: w serii wartości punktu 4 nie ma żadnej próbki; nie "
                              "zapisano '" +
                              path("m/punkt-004/transit.mod") + "'\n\rpunkt 4 z 4" + blank);
}

TEST_F(BatchConvert, AManifestRecordsOneConversionAndNoneWhenItFails) {
    writeCase("a", threePoints());
    EXPECT_EQ(run({"--manifest", path("a/m.csv"), "--point", "2", path("a/FT01.F85")}), 0)
        << mErr.str();
    const std::string manifest = readFileBytes(path("a/m.csv"));
    // The first data row starts after the header's line end, two characters long. The substring
    // below runs from there to the second ";", which gives the first two cells: the point's number
    // and the results file.
    const std::size_t row = manifest.find("\r\n") + 2;
    EXPECT_EQ(manifest.substr(row, manifest.find(';', manifest.find(';', row) + 1) - row),
              "2;" + path("a/FT01.F85"));
    EXPECT_NE(manifest.find(";" + path("a/transit.mod") + ";"), std::string::npos);
    // The program's version is followed by two empty cells, the remark and the time step, hence
    // the two semicolons before the line end.
    EXPECT_NE(manifest.find(";velunor-convert " VELUNOR_VERSION ";;\r\n"), std::string::npos);

    // The record of the first run is removed, so that its absence below speaks for the second run
    // alone. Point 9 does not exist in a file of three points, and that run fails.
    fs::remove(path("a/m.csv"));
    EXPECT_EQ(run({"--manifest", path("a/m.csv"), "--point", "9", path("a/FT01.F85")}), 1);
    EXPECT_FALSE(fs::exists(path("a/m.csv")));
}

TEST_F(BatchConvert, HelpAndVersion) {
    EXPECT_EQ(run({"--version"}), 0);
    EXPECT_EQ(mOut.str().rfind(std::string("velunor-convert ") + VELUNOR_VERSION +
                                   "\nLicencja GPL-3.0-or-later: ",
                               0),
              0u);

    EXPECT_EQ(run({"--help"}), 0);
    EXPECT_EQ(mOut.str().rfind("Użycie: velunor-convert [OPCJE] WYNIKI...\n", 0), 0u);
    EXPECT_NE(mOut.str().find("--samples"), std::string::npos);
    EXPECT_EQ(mErr.str(), "");

    EXPECT_EQ(run({"-h"}), 0);
    EXPECT_FALSE(mOut.str().empty());
}

TEST_F(BatchConvert, AfterDoubleDashADashNameIsAResultsFile) {
    writeCase("a", threePoints());
    // The rename leaves the template in the folder. The module is still called transit.mod, as its
    // name does not depend on that of the results file.
    fs::rename(mDir / "a/FT01.F85", mDir / "a/--help");
    EXPECT_EQ(run({"--", path("a/--help")}), 0) << mErr.str();
    EXPECT_TRUE(fs::exists(mDir / "a/transit.mod"));
}

// A module without a single sample would replace a good earlier one with
// the bare template: the converter fails that file instead.
struct NoSampleCase {
    const char* name;
    std::string results;
    int templateLines;
    const char* why;                // "@/" stands for the case's folder
    // When this is empty, the template made from templateLines stays; otherwise these bytes
    // replace it and templateLines has no effect.
    std::string templateBytes = {}; // in place of the template's lines
};

// GoogleTest finds this function through the namespace of the type and prints the case's name.
// Without it, a struct that it cannot print is shown as a dump of its bytes.
void PrintTo(const NoSampleCase& c, std::ostream* os) {
    *os << c.name;
}

class NoSample : public BatchConvert, public ::testing::WithParamInterface<NoSampleCase> {};

TEST_P(NoSample, FailsTheFileAndKeepsTheEarlierModule) {
    const NoSampleCase& c = GetParam();
    writeCase("a", c.results, c.templateLines);
    if (!c.templateBytes.empty())
        writeFileBytes(path("a/pusty.mod"), c.templateBytes);
    // The earlier module is put in place after the inputs and before the run, so that its bytes
    // show whether the failed conversion touched it.
    writeFileBytes(path("a/transit.mod"), "earlier module\r\n");
    std::string why = c.why;
    if (const std::size_t at = why.find("@/"); at != std::string::npos)
        why.replace(at, 2, path("a/"));

    // Samples are asked for as well, since a refused module must also keep the CSV from being
    // written.
    EXPECT_EQ(run({"--samples", path("a/samples.csv"), path("a/FT01.F85")}), 1);
    EXPECT_EQ(mErr.str(),
              path("a/FT01.F85") + ": " + why + "; nie zapisano '" + path("a/transit.mod") + "'\n");
    EXPECT_EQ(mOut.str(), "");
    EXPECT_EQ(readFileBytes(path("a/transit.mod")), "earlier module\r\n");
    EXPECT_FALSE(fs::exists(mDir / "a/samples.csv"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NoSample,
    ::testing::Values(
        NoSampleCase{"TemplateTooShort", threePoints(), 18,
                     "szablon '@/pusty.mod' ma mniej niż 19 wierszy"},
        // 25 lines, the fifth cut by a NUL byte after three kinds of break.
        NoSampleCase{"TemplateEndedByANulByte", threePoints(), 25,
                     "szablon '@/pusty.mod' ma mniej niż 19 wierszy, bo jego tekst kończy bajt NUL "
                     "w wierszu 5",
                     "one\r\ntwo\nthree\rfour\r\nfi" + std::string(1, '\0') + "ve\r\n" +
                         std::string(20, '\n')},
        NoSampleCase{"FirstPointWithoutASample",
                     kMarker + "\n" + valueLine("  12") + "\n" + valueLine("     ") + "\n", 20,
                     "w serii wartości pierwszego punktu nie ma żadnej próbki"}),
    [](const auto& info) { return std::string(info.param.name); });

// Thirteen series, past the eleven markers that the wizard counts. Series
// k holds the samples k00 (a whole field) and k01 (cut at its "."), then an
// end line; its last five lines, right before the next marker, look like
// values but lie outside the series. Series 3 opens with a value that is
// not an integer; series 13 runs to the end of the file.
std::string field(int value, const char* decimals = "") {
    // The text is right-aligned in nine characters: 101 with ".5" takes five, so four spaces go in
    // front. It must not be longer than nine, as the unsigned subtraction would wrap round to a
    // huge count and the string constructor would throw.
    std::string text = std::to_string(value) + decimals;
    return std::string(9 - text.size(), ' ') + text;
}

std::string thirteenPoints() {
    std::string text;
    for (int k = 1; k <= 13; ++k) {
        text += kMarker + "\n";
        // For k = 2 the two value lines hold "      200" and "    201.5". In series 3 the first
        // field has decimals, which a first field may not have.
        text += valueLine(k == 3 ? "    3.25 " : field(k * 100)) + "\n";
        text += valueLine(field(k * 100 + 1, ".5")) + "\n";
        text += " END\n";
        // Series 1 to 12 get the five lines that fall outside them. Series 13 has no marker after
        // it, so nothing is left out: its single extra line counts as a third sample, 99999.0,
        // even though it comes after the " END" line.
        for (int i = 0; i < (k == 13 ? 1 : 5); ++i)
            text += valueLine(field(99999, ".0")) + "\n";
    }
    return text;
}

struct PointCase {
    const char* name;
    std::string point;
    int status;
    // The assignment lines of the module, or the message on failure.
    std::string linesOrMessage;
    // Point 3 counts 0 samples although its second line reads well, because the value that is not
    // an integer empties the point's whole column.
    std::string rows = "2, 2, 0, 2";
};

class Point : public BatchConvert, public ::testing::WithParamInterface<PointCase> {};

TEST_P(Point, WritesTheModuleFromThatSeries) {
    const PointCase& c = GetParam();
    writeCase("a", thirteenPoints());
    writeFileBytes(path("a/transit.mod"), "earlier module\r\n");

    EXPECT_EQ(run({"--point", c.point, "--samples", path("a/samples.csv"), path("a/FT01.F85")}),
              c.status);
    // On failure the expected text is the message, and both outputs must be as they were before
    // the run: the earlier module in place and no CSV. The checks for success below do not apply.
    if (c.status != 0) {
        EXPECT_EQ(mErr.str(), path("a/FT01.F85") + ": " + c.linesOrMessage + "\n");
        EXPECT_EQ(readFileBytes(path("a/transit.mod")), "earlier module\r\n");
        EXPECT_FALSE(fs::exists(mDir / "a/samples.csv"));
        return;
    }
    EXPECT_EQ(mErr.str(), "");
    const std::string tmpl = templateText(20);
    // The assignments are expected right before the line "T19", the twentieth of the template, so
    // the expected module is cut at that place and put together again.
    const std::size_t line19 = tmpl.find("T19");
    EXPECT_EQ(readFileBytes(path("a/transit.mod")),
              tmpl.substr(0, line19) + c.linesOrMessage + "T19\r\n");
    // The report names the point only when it is not the first, so the default call keeps its
    // shorter text.
    const std::string pointNote = c.point == "1" ? "" : " (punkt " + c.point + ")";
    EXPECT_NE(mOut.str().find("próbki w module" + pointNote + ": "), std::string::npos)
        << mOut.str();
    // The CSV keeps the first four points, whichever fills the module.
    EXPECT_NE(mOut.str().find("próbki punktów 1–4: " + c.rows), std::string::npos) << mOut.str();
    // Only the header and the first row are compared. They are the same for every point chosen,
    // with an empty third cell for the point that has the bad value.
    EXPECT_EQ(readFileBytes(path("a/samples.csv"))
                  .rfind("probka,punkt_1,punkt_2,punkt_3,punkt_4\n1,100,200,,400\n", 0),
              0u);
}

// The bad value in series 3 fails only the run that asks for point 3. Point 12 lies past the
// eleven markers that the wizard counts and must still be found. The largest number that the
// option accepts is told as a missing point, with the true count of 13, and not as a mistake in
// the options.
INSTANTIATE_TEST_SUITE_P(
    Series, Point,
    ::testing::Values(
        PointCase{"First", "1", 0, "W[1]:=      100\r\nW[2]:=    101.5\r\n"},
        PointCase{"Second", "2", 0, "W[1]:=      200\r\nW[2]:=    201.5\r\n"},
        PointCase{"ThirdHasABadValue", "3", 1, "'    3.25 ' is not a valid integer value."},
        PointCase{"TwelfthPastTheElevenMarkers", "12", 0, "W[1]:=     1200\r\nW[2]:=   1201.5\r\n"},
        PointCase{"LastRunsToTheEnd", "13", 0,
                  "W[1]:=     1300\r\nW[2]:=   1301.5\r\nW[3]:=  99999.0\r\n"},
        PointCase{"PastTheLast", "14", 1, "W pliku wyników nie ma punktu 14 (znaleziono 13)"},
        PointCase{"FarPastTheLast", "2147483647", 1,
                  "W pliku wyników nie ma punktu 2147483647 (znaleziono 13)"}),
    [](const auto& info) { return std::string(info.param.name); });

// A series of `count` samples: a whole first field, then fields cut at ".".
std::string seriesOf(int count) {
    std::string text = kMarker + "\n" + valueLine(field(0)) + "\n";
    // The loop starts at 2 because the first sample is already written, so from the second on each
    // sample holds its own number: a count of 3 gives 0, 2.0 and 3.0. The first has no decimals,
    // as a first field must be an integer.
    for (int n = 2; n <= count; ++n)
        text += valueLine(field(n, ".0")) + "\n";
    return text;
}

// Thirteen points with a NUL byte in line 13, inside point 2: the text ends
// there, so point 2 keeps its two samples and points 3 to 13 are not read.
std::string thirteenPointsCutByANul() {
    const std::string text = thirteenPoints();
    std::size_t line13 = 0;
    for (int i = 0; i < 12; ++i)
        line13 = text.find('\n', line13) + 1;
    return text.substr(0, line13 + 3) + std::string(1, '\0') + text.substr(line13 + 3);
}

TEST_F(BatchConvert, ANulThatEndsTheResultsTextIsToldAndFailsAllPoints) {
    writeCase("a", thirteenPointsCutByANul());
    const std::string note = path("a/FT01.F85") + ": tekst pliku wyników '" + path("a/FT01.F85") +
                             "' kończy bajt NUL w wierszu 13, więc serii zapisanych po nim nie "
                             "odczytano";
    // Points 1 and 2 are converted and their modules are written, yet the status is 1: a run meant
    // to cover all points cannot count as complete when the text ends early.
    EXPECT_EQ(run({"--all-points", path("m"), path("a/FT01.F85")}), 1);
    EXPECT_NE(mErr.str().find(note + "\n"), std::string::npos) << mErr.str();
    EXPECT_TRUE(fs::exists(path("m/punkt-002/transit.mod")));
    EXPECT_FALSE(fs::exists(path("m/punkt-003")));
    const std::string record = readFileBytes(path("m/manifest.csv"));
    // The last cell of the row but the time step's, empty here.
    const std::string remark = "kończy bajt NUL w wierszu 13, więc serii zapisanych po nim nie "
                               "odczytano;\r\n";
    for (const char* row : {"\r\n1;", "\r\n2;"}) {
        const std::size_t at = record.find(row);
        ASSERT_NE(at, std::string::npos) << row;
        // The search for the remark starts at this row, and the remark must end exactly where the
        // row's line ends. A remark found only in a later row would give a larger position and
        // fail the check.
        EXPECT_EQ(record.find(remark, at), record.find("\r\n", at + 2) + 2 - remark.size())
            << record;
    }
    EXPECT_EQ(record.find("\r\n3;"), std::string::npos);

    // One conversion reads as far as its four points: it meets the NUL and
    // says so; the module stands, as the wizard's does.
    EXPECT_EQ(run({"--manifest", path("a/m.csv"), path("a/FT01.F85")}), 0);
    EXPECT_NE(mErr.str().find(note + "\n"), std::string::npos) << mErr.str();
    EXPECT_NE(readFileBytes(path("a/m.csv")).find(remark), std::string::npos);

    // A file without a NUL gets no such word.
    writeCase("b", thirteenPoints());
    // The status is 1 here as well, because of the bad value in point 3, so only the messages and
    // the record can show that no NUL was reported.
    EXPECT_EQ(run({"--all-points", path("n"), path("b/FT01.F85")}), 1); // point 3 is refused
    EXPECT_EQ(mErr.str().find("bajt NUL"), std::string::npos) << mErr.str();
    EXPECT_EQ(readFileBytes(path("n/manifest.csv")).find("bajt NUL"), std::string::npos);
}

TEST_F(BatchConvert, APointBeyondTheModulesArrayIsToldAndStillConverts) {
    // 512 samples exactly: nothing to tell.
    writeCase("a", seriesOf(512));
    EXPECT_EQ(run({path("a/FT01.F85")}), 0);
    EXPECT_EQ(mErr.str(), "");

    // The row stops at 1001 samples, as in the wizard; the notice gives the
    // series' true count.
    writeCase("b", seriesOf(1200) + " END\n\n\n\n\n" + seriesOf(600));
    // The " END" line and the four empty ones are the five lines before the next marker that do
    // not count, so the first series keeps all its 1200 samples. The notice is no failure: the
    // status stays 0 and the module holds samples 1 to 512.
    EXPECT_EQ(run({path("b/FT01.F85")}), 0);
    EXPECT_EQ(mErr.str(), path("b/FT01.F85") + ": moduł przyjmuje 512 z 1200 próbek punktu 1\n");
    const std::string module = readFileBytes(path("b/transit.mod"));
    EXPECT_NE(module.find("W[512]:="), std::string::npos);
    EXPECT_EQ(module.find("W[513]:="), std::string::npos);

    // Point 2 has 600 samples, under the 1001 where a row stops but over the 512 of the module, so
    // the notice must follow the chosen point with its own number and count.
    EXPECT_EQ(run({"--point", "2", "--output", path("b/p2.mod"), path("b/FT01.F85")}), 0);
    EXPECT_EQ(mErr.str(), path("b/FT01.F85") + ": moduł przyjmuje 512 z 600 próbek punktu 2\n");
}

TEST_F(BatchConvert, ControlBytesFromFilesAndNamesReachTheTerminalEscaped) {
    // A value field that would clear the screen, and a folder name with a
    // line break and a C1 control (as UTF-8) beside Polish letters.
    writeCase("a", kMarker + "\n" + valueLine("\x1b[2Jabcde") + "\n");
    // This folder is not created, so opening the file in it fails and the name ends up in a
    // message.
    const std::string odd = path("zła\nnazwa\xc2\x9b");
    EXPECT_EQ(run({path("a/FT01.F85"), odd + "/FT01.F85"}), 1);
    // Each control byte is shown as a backslash, "x" and two hexadecimal digits, so the C1 control
    // appears as its two UTF-8 bytes, c2 and 9b. The "ł" is made of bytes above ASCII too and must
    // come through unchanged. The escaped value is exactly nine bytes long, a full field.
    EXPECT_EQ(mErr.str(), path("a/FT01.F85") + ": '\\x1b[2Jabcde' is not a valid integer value.\n" +
                              path("zła\\x0anazwa\\xc2\\x9b/FT01.F85") + ": Cannot open file \"" +
                              path("zła\\x0anazwa\\xc2\\x9b/FT01.F85") + "\". " +
                              systemErrorText(kNameWithALineBreak) + ".\n");
}

TEST_F(BatchConvert, AReportThatCannotBeWrittenFailsTheRun) {
    writeCase("a", threePoints());
    std::ostream closed(nullptr); // every write fails, as to a closed pipe
    // A report that is lost changes the status to 1 even when the conversion has nothing to
    // complain of, and the same holds for --version. The error stream stays empty, so the status
    // alone tells the caller.
    EXPECT_EQ(runBatchConvert({path("a/FT01.F85")}, closed, mErr), 1);
    EXPECT_EQ(runBatchConvert({"--version"}, closed, mErr), 1);
    EXPECT_EQ(mErr.str(), "");
}

} // namespace
