/*
 * Checks what is written out from recordings: COMTRADE configuration and data, and CSV text. The
 * COMTRADE tests compare one small output byte for byte, then read others back through
 * parseComtrade and expect the same numbers, with NaN where a series has none. Values the chosen
 * format cannot hold exactly must be refused with an exception. The CSV tests check single cells
 * first, then a whole table built from them.
 */
#include "results/atp/atpcsv.h"
#include "results/atp/comtradereader.h"
#include "results/atp/comtradewriter.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

using namespace std::chrono;

// 2026-12-27 23:59:58.5 UTC
const system_clock::time_point kStart = sys_days{year{2026} / 12 / 27} + 23h + 59min + 58s + 500ms;

// The comma in the station name becomes an underscore, as a comma would start a new field. A step
// of 1e-7 s gives the rate 10000000 with 3 as the last sample, and the time multiplier 0.1, in
// microseconds. The scale 1 and offset 0 leave the stored integers as they are.
TEST(ComtradeOut, TheConfigurationFollowsTheStandard) {
    const ComtradeFiles files =
        comtradeOf("FT01,a.F85", {{"Punkt nr 2", {101004, -2500, 7777}}}, 1e-7, kStart);
    EXPECT_EQ(files.cfg, "FT01_a.F85,Velunor,2013\r\n"
                         "1,1A,0D\r\n"
                         "1,Punkt nr 2,,,V,1,0,0,-2500,101004,1,1,P\r\n"
                         "50\r\n"
                         "1\r\n"
                         "10000000,3\r\n"
                         "27/12/2026,23:59:58.500000\r\n"
                         "27/12/2026,23:59:58.500000\r\n"
                         "BINARY32\r\n"
                         "0.1\r\n"
                         "0,0\r\n"
                         "F,0\r\n");
    // Sample number, time stamp, value: three 32-bit little-endian integers.
    const std::string dat("\x01\0\0\0\0\0\0\0\x8C\x8A\x01\0"
                          "\x02\0\0\0\x01\0\0\0\x3C\xF6\xFF\xFF"
                          "\x03\0\0\0\x02\0\0\0\x61\x1E\0\0",
                          36);
    // The length 36, three samples of 12 bytes, is given because the literal holds zero bytes;
    // without it the string would end after the first byte. 101004 is 0x00018A8C, stored as 8C 8A
    // 01 00.
    EXPECT_EQ(files.dat, dat);
}

// The lowest value used is minus the maximum, one above the integer that stands for a missing
// sample.
TEST(ComtradeOut, ReadsBackExact) {
    const std::vector<std::int32_t> first{std::numeric_limits<std::int32_t>::max(),
                                          -std::numeric_limits<std::int32_t>::max(), 0, 123456789,
                                          -1};
    const ComtradeFiles files =
        comtradeOf("FT01.F85", {{"Punkt nr 1", first}, {"Punkt nr 3", {5, 6}}}, 2.5e-6, kStart);
    const Recording r = parseComtrade(files.cfg, files.dat, "a.cfg", "a.dat");
    ASSERT_EQ(r.variables.size(), 2u);
    EXPECT_EQ(r.variables[0].name, "Punkt nr 1");
    EXPECT_EQ(r.variables[0].unit, "V");
    EXPECT_EQ(r.variables[0].values, std::vector<double>(first.begin(), first.end()));
    // This series has two values against the other's five, so samples 2 to 4 have to be filled.
    EXPECT_EQ(r.variables[1].values[1], 6.0);
    // A shorter series is marked missing past its end.
    EXPECT_TRUE(std::isnan(r.variables[1].values[2]));
    ASSERT_EQ(r.time.size(), 5u);
    for (std::size_t s = 0; s < r.time.size(); ++s)
        EXPECT_DOUBLE_EQ(r.time[s], static_cast<double>(s) * 2.5e-6);
    EXPECT_TRUE(r.notes.empty());
}

// Written as it is, this value would read back as NaN.
TEST(ComtradeOut, RefusesTheValueThatMeansMissing) {
    EXPECT_THROW(
        comtradeOf("F", {{"Punkt nr 1", {std::numeric_limits<std::int32_t>::min()}}}, 1e-7, kStart),
        std::runtime_error);
}

// The numbers are doubles that a float holds exactly, so the way through FLOAT32 and back loses
// nothing. 16777216 is 2^24; the next integer has no float of its own.
TEST(ComtradeOut, ValuesOfAnyKindReadBackExactInFloat32AndOnlyThose) {
    const std::vector<double> current{0.004f, -1e-30f, 16777216, -2.5};
    const ComtradeFiles files = comtradeOfValues(
        "wynik.pl4", {{"wynik.pl4: c:A-B", "A", current}, {"Punkt nr 1", "V", {5, NAN}}}, 1e-7,
        kStart);
    EXPECT_NE(files.cfg.find("\r\nFLOAT32\r\n"), std::string::npos);
    EXPECT_NE(files.cfg.find("1,wynik.pl4: c:A-B,,,A,1,0,0,"), std::string::npos) << files.cfg;
    const Recording r = parseComtrade(files.cfg, files.dat, "a.cfg", "a.dat");
    ASSERT_EQ(r.variables.size(), 2u);
    EXPECT_EQ(r.variables[0].values, current);
    EXPECT_EQ(r.variables[1].values[0], 5.0);
    // The first NaN was given as a value, the next one fills the series past its end.
    EXPECT_TRUE(std::isnan(r.variables[1].values[1]));
    EXPECT_TRUE(std::isnan(r.variables[1].values[2]));
    ASSERT_EQ(r.time.size(), 4u);
    EXPECT_DOUBLE_EQ(r.time[3], 3e-7);
    // A number no float holds (a double's 0.1, an FFTSES sample past 2^24)
    // is refused rather than rounded.
    for (const double inexact : {0.1, 16777217.0})
        EXPECT_THROW(comtradeOfValues("F", {{"x", "V", {inexact}}}, 1e-7, kStart),
                     std::runtime_error);
}

struct CellCase {
    const char* name;
    double value;
    // Chooses the digits: true asks for the shortest text that gives the float back, false for the
    // shortest that gives the double.
    bool single;
    const char* cell;
};

class DecimalCell : public ::testing::TestWithParam<CellCase> {};

TEST_P(DecimalCell, IsTheShortestTextWithADecimalComma) {
    EXPECT_EQ(decimalCell(GetParam().value, GetParam().single), GetParam().cell);
}

INSTANTIATE_TEST_SUITE_P(Table, DecimalCell,
                         ::testing::Values(CellCase{"Step", 1e-7, false, "1e-07"},
                                           CellCase{"Fraction", -66.24, false, "-66,24"},
                                           CellCase{"Integer", 101004, false, "101004"},
                                           // The float nearest 5e-5 is 4.99999987…e-05 as a double.
                                           CellCase{"SingleOfAFloat", static_cast<float>(5e-5),
                                                    true, "5e-05"},
                                           CellCase{"DoubleOfAFloat", static_cast<float>(5e-5),
                                                    false, "4,999999873689376e-05"},
                                           CellCase{"Missing", std::nan(""), false, ""}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RecordingCsv, HeaderWithUnitsThenOneRowASample) {
    Recording r;
    // Makes the cells come out in float digits: 109.28213500976562 is written as 109,282135.
    r.singlePrecision = true;
    r.time = {0.0, static_cast<float>(5e-5)};
    r.variables = {{"v:X2", "V", {109.28213500976562, -1.5}},
                   {"c:A;B", "", {0.0, static_cast<float>(-2.7715068e-05)}}};
    // The text starts with the UTF-8 byte order mark. The decimal comma leaves the semicolon to
    // part the cells, so the name c:A;B is quoted; having no unit, it gets no brackets.
    EXPECT_EQ(recordingCsv(r), "\xEF\xBB\xBFt;v:X2 [V];\"c:A;B\"\r\n"
                               "0;109,282135;0\r\n"
                               "5e-05;-1,5;-2,7715068e-05\r\n");
}

} // namespace
