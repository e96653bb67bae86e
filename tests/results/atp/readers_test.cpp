/*
 * Checks the PL4 and COMTRADE readers against real sample files and against small files written by
 * the test itself. A successful read is compared by names, units, times, values and notes. A
 * failed one goes through expectRefusal, which wants a UserError naming both the file and the
 * fault. The written files start from a valid text or byte string, and most refusal cases change
 * one place in it, so the offsets used there depend on the layouts in atpfiles.h. Damage at the
 * end of a file is treated apart: whole steps before it are kept and a note is added.
 */
#include "results/atp/comtradereader.h"
#include "results/atp/pl4reader.h"

#include "common/usererror.h"
#include "tests/results/atp/atpfiles.h"
#include "tests/support/filebytes.h"
#include "tests/support/scratchfolder.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

const std::string kSamples = VELUNOR_RESULTS_TEST_DATA "/atp-samples/";

// Lets an expected value be given as the file's own four bytes. Widening a float to double is
// exact, so EXPECT_EQ can compare it with the values read.
float floatOf(std::uint32_t bits) {
    return std::bit_cast<float>(bits);
}

std::vector<std::string> namesOf(const Recording& recording) {
    std::vector<std::string> names;
    for (const auto& variable : recording.variables)
        names.push_back(variable.name);
    return names;
}

// What a message must say: the file and the fault.
void expectRefusal(const std::function<void()>& read, const std::string& file,
                   const std::string& fault) {
    // Only a UserError counts as a refusal; another exception leaves this function and fails the
    // test. A read that succeeds is reported by ADD_FAILURE, which lets the test go on.
    try {
        read();
        ADD_FAILURE() << "no error for " << fault;
    } catch (const UserError& error) {
        const std::string text = error.what();
        EXPECT_NE(text.find(file), std::string::npos) << text;
        EXPECT_NE(text.find(fault), std::string::npos) << text;
    }
}

// The values below were read from the files' bytes with od: the samples
// as little-endian floats, the names from the rows and the tables.
TEST(RealPl4Files, NewerLayoutOfASwitchingRun) {
    const Recording r = readPl4File(kSamples + "Type2.PL4");
    EXPECT_EQ(namesOf(r), (std::vector<std::string>{"c:E_A-POLE_A", "c:E_B-POLE_B"}));
    // 201 samples are 200 steps of 5e-5 s, which end at 0.01 s.
    ASSERT_EQ(r.time.size(), 201u);
    EXPECT_EQ(r.time[1], floatOf(0x3851b717));   // 5e-5
    EXPECT_EQ(r.time[200], floatOf(0x3c23d70a)); // 0.01
    EXPECT_EQ(r.variables[0].values[1], floatOf(0xb7e87da8));
    EXPECT_EQ(r.variables[1].values[1], 0.0);
    // The long decimals are stored floats written out as doubles, so they compare equal without a
    // tolerance.
    EXPECT_EQ(r.variables[0].values[200], 0.0011948668397963047);
    EXPECT_EQ(r.variables[1].values[200], -0.00044954405166208744);
    EXPECT_TRUE(r.notes.empty());
    EXPECT_TRUE(r.singlePrecision);
}

TEST(RealPl4Files, OlderLayoutOfTheSameRun) {
    const Recording r = readPl4File(kSamples + "DC3C.PL4");
    // The order is that of the file: a branch voltage, the node voltages, then the currents.
    EXPECT_EQ(namesOf(r), (std::vector<std::string>{"v:E_B-POLE_B", "v:18_C", "v:18_B", "v:18_A",
                                                    "c:E_A-POLE_A", "c:E_B-POLE_B", "c:E_C-POLE_C",
                                                    "c:M_C-GEN_C"}));
    ASSERT_EQ(r.time.size(), 201u);
    EXPECT_EQ(r.time[1], floatOf(0x3851b717));
    EXPECT_EQ(r.variables[0].values[1], 0.8771390318870544);
    // The current the newer file holds for the same switch.
    EXPECT_EQ(r.variables[4].values[1], floatOf(0xb7e87da8));
    EXPECT_EQ(r.variables[5].values[200], -0.00044954405166208744);
    EXPECT_EQ(r.variables[7].values[200], -0.0006870505167171359);
    EXPECT_EQ(r.variables[0].unit, "V");
    EXPECT_EQ(r.variables[4].unit, "A");
    EXPECT_TRUE(r.notes.empty());
}

TEST(RealPl4Files, OlderLayoutOfALongRun) {
    const Recording r = readPl4File(kSamples + "MorkSwarm.PL4");
    EXPECT_EQ(namesOf(r), (std::vector<std::string>{"v:X2", "c:X2-"}));
    // 8101 samples are 8100 steps of 1/60 s, so the last time is 135 s.
    ASSERT_EQ(r.time.size(), 8101u);
    // The float nearest 1/60.
    EXPECT_EQ(r.time[1], floatOf(0x3c888889));
    EXPECT_EQ(r.time[8100], 135.0);
    EXPECT_EQ(r.variables[0].values[0], floatOf(0x42da9074));
    EXPECT_EQ(r.variables[1].values[0], floatOf(0xbf1db6bd));
    EXPECT_EQ(r.variables[1].values[1], floatOf(0xbf20c449));
}

TEST(RealComtradeFiles, Revision1991InAscii) {
    const Recording r = readComtradeFiles(kSamples + "170900.CFG");
    EXPECT_EQ(namesOf(r),
              (std::vector<std::string>{"Ia", "Ib", "Ic", "Ir", "Va", "Vb", "Vc", "Vr"}));
    EXPECT_EQ(r.variables[0].unit, "A");
    EXPECT_EQ(r.variables[4].unit, "V");
    ASSERT_EQ(r.time.size(), 700u);
    EXPECT_DOUBLE_EQ(r.time[1], 0.001);
    EXPECT_DOUBLE_EQ(r.time[699], 0.699);
    // Line 1: -6 … -704 …; line 700: 268 everywhere.
    EXPECT_DOUBLE_EQ(r.variables[0].values[0], -6 * 11.04);
    // Each value is the stored integer times the channel's factor from the configuration: -704 *
    // 91.200005 for the first Va.
    EXPECT_DOUBLE_EQ(r.variables[4].values[0], -704 * 91.200005);
    EXPECT_DOUBLE_EQ(r.variables[7].values[699], 268 * 91.200005);
    // The DOS end-of-file byte after the last line is no sample.
    EXPECT_TRUE(r.notes.empty());
    // A scaled value such as -6 * 11.04 is a double that no float holds, so the recording is not
    // marked as single.
    EXPECT_FALSE(r.singlePrecision);
}

using atpfiles::newLayout;
using atpfiles::oldLayout;

// Each row is the time and two values, so a layout built with these steps needs exactly two rows
// or index pairs. 1e30f differs from the double 1e30, which is why the expected values are written
// with the suffix as well.
const std::vector<std::vector<float>> kThreeSteps = {
    {0.0f, 1.0f, -2.0f}, {1e-6f, 3.5f, 4.25f}, {2e-6f, -7.0f, 1e30f}};

TEST(WrittenPl4Files, NewerLayoutNamesEveryKnownKind) {
    // Code "4" gives a voltage with one name, code "8" a voltage between two.
    const Recording r =
        parsePl4(newLayout({{"4", "BUS1", ""}, {"8", "A", "B"}}, kThreeSteps, 1e-6f), "x.pl4");
    EXPECT_EQ(namesOf(r), (std::vector<std::string>{"v:BUS1", "v:A-B"}));
    EXPECT_EQ(r.variables[1].values, (std::vector<double>{-2.0, 4.25, 1e30f}));
    EXPECT_EQ(r.time[2], 2e-6f);
}

// The unknown row comes first, so its column must be stepped over. If the columns were counted by
// kept variables, c:A-B would get 1, 3.5 and -7 instead of the second column.
TEST(WrittenPl4Files, AnUnknownKindIsLeftOutAndNamed) {
    const Recording r =
        parsePl4(newLayout({{"7", "P", "Q"}, {"9", "A", "B"}}, kThreeSteps, 1e-6f), "x.pl4");
    EXPECT_EQ(namesOf(r), (std::vector<std::string>{"c:A-B"}));
    EXPECT_EQ(r.variables[0].values, (std::vector<double>{-2.0, 4.25, 1e30f}));
    ASSERT_EQ(r.notes.size(), 1u);
    EXPECT_NE(r.notes[0].find("kod '7'"), std::string::npos);
}

TEST(WrittenPl4Files, ALastStepCutShortIsLeftOutWithANote) {
    for (const std::string& whole :
         {newLayout({{"9", "A", "B"}, {"9", "C", "D"}}, kThreeSteps, 1e-6f),
          oldLayout({"TACS"}, {"", "A", "B"}, {{2, 3}, {3, 0}}, kThreeSteps)}) {
        // A step is three floats, 12 bytes; taking 5 away leaves 7 of the third step, the numbers
        // the note gives.
        const Recording r = parsePl4(whole.substr(0, whole.size() - 5), "x.pl4");
        EXPECT_EQ(r.time.size(), 2u);
        EXPECT_EQ(r.variables[1].values.size(), 2u);
        ASSERT_FALSE(r.notes.empty());
        // The last note is the one examined, so a note given before it does not disturb the check.
        EXPECT_NE(r.notes.back().find("niepełny (7 z 12 bajtów)"), std::string::npos);
    }
}

// An index pair says nothing of its kind. With no pair that ends in 0, both branches come out as
// currents, and a note goes with them. The index 1 in {3, 1} is the empty first name, hence "c:B-"
// with nothing after the dash.
TEST(WrittenPl4Files, OlderLayoutWithoutNodeVoltagesTakesBranchesForCurrents) {
    const Recording r =
        parsePl4(oldLayout({}, {"", "A", "B"}, {{2, 3}, {3, 1}}, kThreeSteps), "x.pl4");
    EXPECT_EQ(namesOf(r), (std::vector<std::string>{"c:A-B", "c:B-"}));
    ASSERT_EQ(r.notes.size(), 1u);
}

struct Refusal {
    const char* name;
    std::string bytes;
    // Part of the message, not all of it: the rest may change without breaking the test.
    const char* fault;
};

// Takes a copy, so calls can be nested to change two integers, as OldNegativeVariables does.
std::string withInt(std::string bytes, std::size_t at, std::int32_t value) {
    atpfiles::putInt(bytes, at, value);
    return bytes;
}

class Pl4Refusals : public ::testing::TestWithParam<Refusal> {};

TEST_P(Pl4Refusals, SayWhatIsWrongWithTheFile) {
    expectRefusal([] { parsePl4(GetParam().bytes, "/d/x.pl4"); }, "/d/x.pl4", GetParam().fault);
}

// The header has 76 bytes and the two rows 32, so the samples start at 108 and end at 144.
const std::string kNew = newLayout({{"9", "A", "B"}, {"9", "C", "D"}}, kThreeSteps, 1e-6f);
// The names start at 47 and the index pairs at 47 + 24 = 71; the samples run from 87 to 123.
const std::string kOld = oldLayout({"TACS"}, {"", "A", "B"}, {{2, 3}, {3, 0}}, kThreeSteps);

// The header cases break one rule each. At 48 stands twice the number of variables, so 3 is
// refused as odd. In the older layout the integer at 27 must be twice the one at 23; -1 and -2
// keep that rule, so the sign has to be checked as well. The index 4 goes past a table of three
// names. NewNoSteps ends exactly where the samples would begin. A NaN time is neither above nor
// below its neighbour, so a check that only looks for a fall would miss it.
INSTANTIATE_TEST_SUITE_P(
    Cases, Pl4Refusals,
    ::testing::Values(
        Refusal{"Empty", "", "żadnym ze znanych układów"},
        Refusal{"Text", "Hello, world\n", "żadnym ze znanych układów"},
        Refusal{"NewHeaderCut", kNew.substr(0, 60), "krótszy niż nagłówek (60 z 76"},
        Refusal{"OldHeaderCut", kOld.substr(0, 30), "krótszy niż nagłówek (30 z 47"},
        Refusal{"NewVariablesOdd", withInt(kNew, 48, 3), "nie jest dodatnią liczbą całkowitą"},
        Refusal{"NewTooManyVariables", withInt(kNew, 48, 2'000'000'000), "nie mieści się w pliku"},
        Refusal{"NewSamplesPastTheEnd", withInt(kNew, 52, 1'000'000), "nie mieści się w pliku"},
        Refusal{"NewNegativePosition", withInt(kNew, 52, -5), "nie mieści się w pliku"},
        Refusal{"NewNoSteps", kNew.substr(0, 108), "ani jednego pełnego kroku"},
        Refusal{"NewNoStepInHeader", withInt(kNew, 40, 0), "krok czasowy w nagłówku"},
        Refusal{"OldPairsNotTwice", withInt(kOld, 27, 5), "nie tworzy układu pliku"},
        Refusal{"OldTooManyNames", withInt(kOld, 19, 1'000'000'000), "nie mieści się w pliku"},
        Refusal{"OldIndexOutside", withInt(kOld, 19 + 28 + 24, 4), "spoza tablicy nazw (4, 3"},
        Refusal{"OldNegativeVariables", withInt(withInt(kOld, 23, -1), 27, -2),
                "nie tworzy układu pliku"},
        // A frequency scan: the first column is no time running forward.
        Refusal{"FirstColumnFalls",
                newLayout({{"9", "A", "B"}}, {{60.0f, 1.0f}, {50.0f, 2.0f}}, 1e-6f),
                "nie jest osią czasu rosnącą od kroku do kroku (krok 2)"},
        Refusal{"FirstColumnNotANumber",
                newLayout({{"9", "A", "B"}}, {{0.0f, 1.0f}, {NAN, 2.0f}}, 1e-6f),
                "nie jest osią czasu"}),
    [](const auto& info) { return std::string(info.param.name); });

// COMTRADE of every data type, written from the standard's layout.
struct ComtradeCase {
    const char* name;
    // Goes into the configuration as it stands; one case gives it in small letters.
    const char* type;
    std::string dat;
};

// Two analogue channels and one digital, with three samples. `rates` brings its own lines: the
// number of rates, then each rate with the number of its last sample. The text ends with the time
// multiplier and a newline, which the multiplier test relies on.
std::string cfgOf(const char* type, const char* rates = "1\n4000,3\n") {
    return std::string("Stacja,R1,2013\n3,2A,1D\n1,Ua,,,kV,0.5,1,0,-100,100,1,1,P\n"
                       "2,Ib,,,A,2,0,0,-100,100,1,1,P\n1,Wyl,,,0\n50\n") +
           rates + "01/01/2020,00:00:00.000000\n01/01/2020,00:00:00.000000\n" + type + "\n1\n";
}

// One sample as the binary types store it: number, time stamp, two analogue values, then 16 bits
// for the digital channel. T has to be named in the call, as whole-number arguments would
// otherwise make it int.
template <typename T>
std::string binarySample(std::uint32_t n, std::uint32_t stamp, T a, T b, std::uint16_t digital) {
    // 14 bytes with 16-bit values, 18 with 32-bit integers or floats.
    std::string bytes(8 + 2 * sizeof(T) + 2, '\0');
    std::memcpy(bytes.data(), &n, 4);
    std::memcpy(bytes.data() + 4, &stamp, 4);
    std::memcpy(bytes.data() + 8, &a, sizeof(T));
    std::memcpy(bytes.data() + 8 + sizeof(T), &b, sizeof(T));
    std::memcpy(bytes.data() + 8 + 2 * sizeof(T), &digital, 2);
    return bytes;
}

class ComtradeTypes : public ::testing::TestWithParam<ComtradeCase> {};

TEST_P(ComtradeTypes, ReadTheSameSamples) {
    const Recording r = parseComtrade(cfgOf(GetParam().type), GetParam().dat, "r.cfg", "r.dat");
    // The digital channel Wyl is not among the variables.
    EXPECT_EQ(namesOf(r), (std::vector<std::string>{"Ua", "Ib"}));
    EXPECT_EQ(r.variables[0].unit, "kV");
    // Factor 0.5 and offset 1 turn the stored 10, -20 and 0 into 6, -9 and 1.
    EXPECT_EQ(r.variables[0].values, (std::vector<double>{0.5 * 10 + 1, 0.5 * -20 + 1, 1.0}));
    // 30000 still fits in 16 bits, while twice that does not, so the scaling must be done in a
    // wider type.
    EXPECT_EQ(r.variables[1].values, (std::vector<double>{2 * 7, 2 * -3, 2 * 30000}));
    // At 4000 samples a second these are 0, 250 and 500 microseconds, the same as the time stamps.
    EXPECT_EQ(r.time, (std::vector<double>{0, 1 / 4000.0, 2 / 4000.0}));
    EXPECT_TRUE(r.notes.empty());
}

// Every case holds the same three samples, so one set of expected values serves them all. The
// ASCII ones differ in their line ends and in the closing DOS byte, which must not count as a
// sample.
INSTANTIATE_TEST_SUITE_P(
    EveryType, ComtradeTypes,
    ::testing::Values(
        ComtradeCase{"Ascii", "ASCII", "1,0,10,7,1\r\n2,250,-20,-3,0\r\n3,500,0,30000,1\r\n"},
        ComtradeCase{"AsciiWithDosEnd", "ascii",
                     "1,0,10,7,1\n2,250,-20,-3,0\n3,500,0,30000,1\n\x1A"},
        ComtradeCase{"Binary", "BINARY",
                     binarySample<std::int16_t>(1, 0, 10, 7, 1) +
                         binarySample<std::int16_t>(2, 250, -20, -3, 0) +
                         binarySample<std::int16_t>(3, 500, 0, 30000, 1)},
        ComtradeCase{"Binary32", "BINARY32",
                     binarySample<std::int32_t>(1, 0, 10, 7, 1) +
                         binarySample<std::int32_t>(2, 250, -20, -3, 0) +
                         binarySample<std::int32_t>(3, 500, 0, 30000, 1)},
        ComtradeCase{"Float32", "FLOAT32",
                     binarySample<float>(1, 0, 10, 7, 1) + binarySample<float>(2, 250, -20, -3, 0) +
                         binarySample<float>(3, 500, 0, 30000, 1)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Comtrade, WithoutARateTheTimeStampsAndTheMultiplierGiveTheTime) {
    std::string cfg = cfgOf("ASCII", "0\n0,3\n");
    // The character before the final newline is the multiplier 1. With 2.5 the stamps 0, 100 and
    // 400 become 0, 250 and 1000 microseconds.
    cfg.replace(cfg.size() - 2, 1, "2.5");
    const Recording r =
        parseComtrade(cfg, "1,0,10,7,1\n2,100,-20,-3,0\n3,400,0,30000,1\n", "r.cfg", "r.dat");
    EXPECT_EQ(r.time, (std::vector<double>{0, 250e-6, 1000e-6}));
}

// The number beside a rate is the last sample it covers, not a count of its own: 1000 Hz runs to
// sample 2 and 500 Hz to sample 3. The times are 0, then 0.001, then 0.002 more. The stamps are
// all 0, so they cannot be the source.
TEST(Comtrade, TwoRatesFollowEachOther) {
    const Recording r =
        parseComtrade(cfgOf("ASCII", "2\n1000,2\n500,3\n"),
                      "1,0,10,7,1\n2,0,-20,-3,0\n3,0,0,30000,1\n", "r.cfg", "r.dat");
    EXPECT_EQ(r.time, (std::vector<double>{0, 0.001, 0.003}));
}

TEST(Comtrade, MissingValuesAreNaN) {
    const Recording r = parseComtrade(cfgOf("BINARY"),
                                      binarySample<std::int16_t>(1, 0, -32768, 7, 1) +
                                          binarySample<std::int16_t>(2, 250, 1, 2, 0) +
                                          binarySample<std::int16_t>(3, 500, 1, 2, 0),
                                      "r.cfg", "r.dat");
    // -32768 is the 16-bit mark for a missing value. Scaled like any other it would give -16383.
    EXPECT_TRUE(std::isnan(r.variables[0].values[0]));
    // The other channel of the same sample keeps its value, 2 * 7.
    EXPECT_EQ(r.variables[1].values[0], 14.0);
}

TEST(Comtrade, AShortDataFileIsReadToItsLastWholeSample) {
    const std::string dat =
        binarySample<std::int32_t>(1, 0, 10, 7, 1) + binarySample<std::int32_t>(2, 250, -20, -3, 0);
    // Two samples of 18 bytes and 9 bytes of a third, while the configuration promises three.
    const Recording r = parseComtrade(cfgOf("BINARY32"), dat + dat.substr(0, 9), "r.cfg", "r.dat");
    EXPECT_EQ(r.time.size(), 2u);
    ASSERT_EQ(r.notes.size(), 2u);
    EXPECT_NE(r.notes[1].find("odczytano 2 z 3 próbek"), std::string::npos);
}

struct CfgRefusal {
    const char* name;
    std::string cfg;
    std::string dat;
    // The one of the two files that the message must blame, r.cfg or r.dat.
    const char* file;
    const char* fault;
};

// Changes the first place where `from` stands. It must occur in the text: otherwise find gives
// npos and replace throws std::out_of_range.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
    return text.replace(text.find(from), from.size(), to);
}

class ComtradeRefusals : public ::testing::TestWithParam<CfgRefusal> {};

TEST_P(ComtradeRefusals, NameTheFileAndTheFault) {
    expectRefusal([] { parseComtrade(GetParam().cfg, GetParam().dat, "r.cfg", "r.dat"); },
                  GetParam().file, GetParam().fault);
}

// Good data that matches cfgOf, so the cases that use it can be refused only for their
// configuration.
const std::string kAscii = "1,0,10,7,1\n2,250,-20,-3,0\n3,500,0,30000,1\n";

// In CountsPastTheFile the total agrees with its parts, 90000000 + 3, so only the length of the
// file can show it false. In CountsAtTheIntegersEnd the sum of the parts passes the largest 64-bit
// integer; if it wrapped round, it would equal the total given and seem right. CutInTheChannels
// stops before the second channel. NoSample has 5 bytes where a sample takes 14.
// StampsFallWithoutARate sets the rate to 0, so the time rests on stamps that go from 500 back to
// 250.
INSTANTIATE_TEST_SUITE_P(
    Cases, ComtradeRefusals,
    ::testing::Values(
        CfgRefusal{"Empty", "", kAscii, "r.cfg", "przed nazwą stacji"},
        CfgRefusal{"CountsDoNotAdd", replaced(cfgOf("ASCII"), "3,2A", "4,2A"), kAscii, "r.cfg",
                   "wiersz 2: liczba kanałów"},
        CfgRefusal{"CountsPastTheFile",
                   replaced(cfgOf("ASCII"), "3,2A,1D", "90000003,90000000A,3D"), kAscii, "r.cfg",
                   "a plik ma"},
        CfgRefusal{
            "CountsAtTheIntegersEnd",
            replaced(cfgOf("ASCII"), "3,2A,1D", "-9223372036854775808,9223372036854775807A,1D"),
            kAscii, "r.cfg", "9223372036854775807 kanałów analogowych i 1 dwustanowych"},
        CfgRefusal{"CutInTheChannels", cfgOf("ASCII").substr(0, cfgOf("ASCII").find("2,Ib")),
                   kAscii, "r.cfg", "przed opisem kanału analogowego"},
        CfgRefusal{"ScaleNotANumber", replaced(cfgOf("ASCII"), "0.5", "pół"), kAscii, "r.cfg",
                   "wiersz 3: opis kanału analogowego nr 1"},
        CfgRefusal{"UnknownType", cfgOf("HEX"), kAscii, "r.cfg", "nieznany rodzaj danych 'HEX'"},
        CfgRefusal{"UnknownRevision", replaced(cfgOf("ASCII"), "2013", "2031"), kAscii, "r.cfg",
                   "wydanie normy '2031'"},
        CfgRefusal{"FewerFields", cfgOf("ASCII"), "1,0,10\n", "r.dat", "ma 3 pól zamiast 5"},
        CfgRefusal{"ValueNotANumber", cfgOf("ASCII"), "1,0,x,7,1\n", "r.dat",
                   "wartość kanału Ua w próbce nr 1"},
        CfgRefusal{"NoSample", cfgOf("BINARY"), std::string(5, '\0'), "r.dat",
                   "ani jednej pełnej próbki"},
        CfgRefusal{"StampsFallWithoutARate", cfgOf("ASCII", "0\n0,3\n"),
                   "1,0,10,7,1\n2,500,-20,-3,0\n3,250,0,30000,1\n", "r.dat",
                   "znacznik próbki nr 3"}),
    [](const auto& info) { return std::string(info.param.name); });

class ComtradeFiles : public ScratchFolderTest {};

// The two extensions differ in case, which matters where the file system tells a.dat from a.DAT.
TEST_F(ComtradeFiles, TheDataFileIsFoundInEitherCase) {
    writeFileBytes(path("a.cfg"), cfgOf("ASCII"));
    writeFileBytes(path("a.DAT"), kAscii);
    EXPECT_EQ(readComtradeFiles(path("a.cfg")).time.size(), 3u);
    // b.cfg was never written, so the open itself fails, and that too must arrive as a UserError
    // with the file's name.
    expectRefusal([&] { readComtradeFiles(path("b.cfg")); }, "b.cfg", "Cannot open file");
}

} // namespace
