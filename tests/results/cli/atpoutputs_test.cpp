/*
 * Runs the converter on files in a scratch folder and checks the outputs that carry time: COMTRADE
 * recordings, the step column of the conversion record, and the CSV made from ATP's own PL4 files.
 * For the first two the step comes from --time-step if given, otherwise from the template beside
 * the results file. The exit status tells the failures apart: 2 for a call refused as wrong, 1 for
 * one that fails on its files or lacks a step it needs.
 */
#include "results/atp/comtradereader.h"
#include "results/cli/atpoutputs.h"
#include "results/seriesindex.h"
#include "tests/results/cli/batchconvertfixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

namespace {

using namespace batchconvert_test;

// Point 1: 101004, -2500, 7777 (the first field whole, then the part
// before "."); point 2: 12, 13.
std::string twoPoints() {
    return joinLines({kMarker, valueLine("   101004"), valueLine("  -2500.0"),
                      valueLine("   7777.5"), "", "", "", "", "", kMarker, valueLine("       12"),
                      valueLine("     13.9")});
}

// Puts the declaration ahead of the ordinary template text, which by itself declares no step, as
// NoStepNoComtradeAndNoModule relies on.
std::string templateWithStep(const std::string& step) {
    return "DATA  dtc  {dflt: " + step + "}   -- krok czasowy CDEGS [s]\r\n" + templateText(20);
}

class TimedOutputs : public BatchConvert {};

TEST_F(TimedOutputs, ComtradeOfTheChosenPointWithTheTemplatesStep) {
    writeFileBytes(path("a/FT01.F85"), twoPoints());
    writeFileBytes(path("a/pusty.mod"), templateWithStep("2.0E-7"));
    // The path after --comtrade has no extension: the recording is a pair, p2.cfg and p2.dat.
    EXPECT_EQ(run({"--point", "2", "--comtrade", path("a/p2"), path("a/FT01.F85")}), 0)
        << mErr.str();
    const Recording r = readComtradeFiles(path("a/p2.cfg"));
    ASSERT_EQ(r.variables.size(), 1u);
    EXPECT_EQ(r.variables[0].name, "Punkt nr 2");
    EXPECT_EQ(r.variables[0].values, (std::vector<double>{12, 13}));
    // The first sample is at time 0, so the second one's time is the step itself.
    EXPECT_DOUBLE_EQ(r.time[1], 2e-7);
    // The 23 characters are the whole first line with its line break. In COMTRADE it holds the
    // station, the recording device and the revision year of the standard.
    EXPECT_EQ(readFileBytes(path("a/p2.cfg")).substr(0, 23), "FT01.F85,Velunor,2013\r\n");
    EXPECT_NE(mOut.str().find("COMTRADE: " + path("a/p2.cfg")), std::string::npos);
}

TEST_F(TimedOutputs, AResultsFileWrittenWhileItIsReadIsRefusedAndNothingWritten) {
    writeFileBytes(path("a/FT01.F85"), twoPoints());
    const auto rewrite = [&] {
        // The same bytes, written a minute later: only the start time would tell.
        std::filesystem::last_write_time(path("a/FT01.F85"),
                                         std::filesystem::last_write_time(path("a/FT01.F85")) +
                                             std::chrono::minutes(1));
    };
    // Step and point are passed directly, so this test needs no template. Neither half of the pair
    // may remain after the exception, since one is useless without the other.
    EXPECT_THROW(writeComtrade(path("a/FT01.F85"), 1, 1e-7, path("a/p"), rewrite), ResultsChanged);
    EXPECT_FALSE(std::filesystem::exists(path("a/p.cfg")));
    EXPECT_FALSE(std::filesystem::exists(path("a/p.dat")));
}

TEST_F(TimedOutputs, TheGivenStepGoesBeforeTheTemplatesAndIntoTheRecord) {
    writeFileBytes(path("a/FT01.F85"), twoPoints());
    writeFileBytes(path("a/pusty.mod"), templateWithStep("2.0E-7"));
    // The step is given with a decimal comma and must win over the template's 2.0E-7. Without
    // --point the recording holds point 1.
    EXPECT_EQ(run({"--time-step", "0,5", "--comtrade", path("a/p"), "--manifest", path("a/m.csv"),
                   path("a/FT01.F85")}),
              0)
        << mErr.str();
    const Recording r = readComtradeFiles(path("a/p.cfg"));
    EXPECT_EQ(r.variables[0].values, (std::vector<double>{101004, -2500, 7777}));
    // 0.5 and its multiples are exact in binary, so the times can be compared without tolerance.
    EXPECT_EQ(r.time, (std::vector<double>{0, 0.5, 1.0}));
    const std::string manifest = readFileBytes(path("a/m.csv"));
    EXPECT_NE(manifest.find(";uwagi;krok czasowy [s]\r\n"), std::string::npos);
    // The step is the last column, written with a decimal comma, because the semicolon separates
    // the cells.
    EXPECT_TRUE(manifest.ends_with(";0,5\r\n")) << manifest;
}

TEST_F(TimedOutputs, AllPointsRecordTheTemplatesStep) {
    writeFileBytes(path("a/FT01.F85"), twoPoints());
    writeFileBytes(path("a/pusty.mod"), templateWithStep("1.0E-7"));
    EXPECT_EQ(run({"--all-points", path("out"), path("a/FT01.F85")}), 0) << mErr.str();
    const std::string manifest = readFileBytes(path("out/manifest.csv"));
    // The record holds the parsed number, not the template's text: 1.0E-7 comes out as 1e-07.
    EXPECT_TRUE(manifest.ends_with(";1e-07\r\n")) << manifest;
}

TEST_F(TimedOutputs, NoStepNoComtradeAndNoModule) {
    writeCase("a", twoPoints());
    EXPECT_EQ(run({"--comtrade", path("a/p"), path("a/FT01.F85")}), 1);
    EXPECT_NE(mErr.str().find("zapis COMTRADE wymaga kroku czasowego"), std::string::npos)
        << mErr.str();
    // No transit.mod either: the missing step has to be noticed before the module is saved, not
    // when the recording's turn comes.
    EXPECT_EQ(filesUnder(), (std::vector<std::string>{"a", "a/FT01.F85", "a/pusty.mod"}));
}

// Unlike a missing step, a bad one gives status 2, and it does so even when no output asks for a
// step.
TEST_F(TimedOutputs, AStepThatIsNoPositiveNumberIsAWrongCall) {
    writeCase("a", twoPoints());
    for (const char* step : {"0", "-1e-7", "abc", "inf"}) {
        EXPECT_EQ(run({"--time-step", step, path("a/FT01.F85")}), 2) << step;
        EXPECT_NE(mErr.str().find("krok czasowy musi być dodatnią"), std::string::npos);
    }
    EXPECT_EQ(filesUnder(), (std::vector<std::string>{"a", "a/FT01.F85", "a/pusty.mod"}));
}

TEST_F(TimedOutputs, ComtradeOnAnotherFileOfTheCallIsRefusedBeforeAnythingIsWritten) {
    writeCase("a", twoPoints());
    writeFileBytes(path("a/FT01.dat"), twoPoints());
    // The base name a/FT01 would make the recording's data file a/FT01.dat, which is the results
    // file being read.
    EXPECT_EQ(run({"--time-step", "1e-7", "--comtrade", path("a/FT01"), path("a/FT01.dat")}), 2);
    EXPECT_NE(mErr.str().find("niczego nie zapisano"), std::string::npos) << mErr.str();
    // Here two outputs meet: the module is sent to the very name of the recording's .cfg file.
    EXPECT_EQ(run({"--time-step", "1e-7", "--comtrade", path("a/p"), "--output", path("a/p.cfg"),
                   path("a/FT01.F85")}),
              2);
    EXPECT_EQ(readFileBytes(path("a/FT01.dat")), twoPoints());
    EXPECT_FALSE(fs::exists(path("a/transit.mod")));
    EXPECT_FALSE(fs::exists(path("a/p.cfg")));
}

// The rows below were read from Type2.PL4's bytes: its 201 steps of the
// time and two branch currents.
TEST_F(TimedOutputs, AtpCsvOfARealFile) {
    const fs::path data = fs::path(VELUNOR_RESULTS_TEST_DATA) / "atp-samples";
    fs::copy_file(data / "Type2.PL4", mDir / "Type2.PL4");
    EXPECT_EQ(run({"--atp-csv", path("t.csv"), path("Type2.PL4")}), 0) << mErr.str();
    const std::string csv = readFileBytes(path("t.csv"));
    // The file opens with the UTF-8 byte order mark. Numbers take a decimal comma, and semicolons
    // separate the columns.
    const std::string head = "\xEF\xBB\xBFt;c:E_A-POLE_A [A];c:E_B-POLE_B [A]\r\n"
                             "0;0;0\r\n"
                             "5e-05;-2,7715068e-05;0\r\n"
                             "1e-04;-4,2635984e-05;0\r\n";
    EXPECT_EQ(csv.substr(0, head.size()), head);
    // The last time fits the step: 200 steps of 5e-05 after time 0 make 0.01, hence 201 samples.
    EXPECT_TRUE(csv.ends_with("\r\n0,01;0,0011948668;-0,00044954405\r\n"))
        << csv.substr(csv.size() - 80);
    EXPECT_NE(mOut.str().find("201 próbek"), std::string::npos) << mOut.str();
}

TEST_F(TimedOutputs, AtpCsvRefusesItsOwnInputAndOtherOptions) {
    writeFileBytes(path("x.pl4"), "not a pl4");
    // The clash of input and output gives status 2, although the content is no PL4 file either;
    // the same file with another output gets as far as the reader and ends with 1.
    EXPECT_EQ(run({"--atp-csv", path("x.pl4"), path("x.pl4")}), 2);
    EXPECT_EQ(readFileBytes(path("x.pl4")), "not a pl4");
    // --point chooses from a results file and cannot be combined with --atp-csv.
    EXPECT_EQ(run({"--atp-csv", path("o.csv"), "--point", "2", path("x.pl4")}), 2);
    EXPECT_EQ(run({"--atp-csv", path("o.csv"), path("x.pl4")}), 1);
    EXPECT_NE(mErr.str().find("żadnym ze znanych układów"), std::string::npos) << mErr.str();
    // A folder with a fitting extension must be reported as impossible to open, not as a file of
    // unknown layout.
    fs::create_directory(path("folder.pl4"));
    EXPECT_EQ(run({"--atp-csv", path("o.csv"), path("folder.pl4")}), 1);
    EXPECT_NE(mErr.str().find("Cannot open file"), std::string::npos) << mErr.str();
    EXPECT_FALSE(fs::exists(path("o.csv")));
}

} // namespace
