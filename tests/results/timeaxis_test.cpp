/*
 * Checks how sample numbers turn into times, with sample n at (n - 1) times the step, so that
 * sample 1 lies at zero. The tests go from the parts to the whole: a unit for a view's span, a
 * sample's time, its text with a decimal comma, then the axis ticks, the cursor text and the CSV
 * that build on these. Sample times are compared exactly, as they must be the nearest double; tick
 * positions get a small tolerance.
 */
#include "results/timeaxis.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <string>
#include <vector>

namespace {

// The number is the power of ten that turns the unit into seconds: 12.5 with -6 is 1.25e-5 s.
const TimeUnit kS{"s", 0};
const TimeUnit kMs{"ms", -3};
const TimeUnit kUs{"\u00b5s", -6};
const TimeUnit kNs{"ns", -9};

struct UnitCase {
    const char* name;
    double span;
    TimeUnit unit;
};

class TimeUnitOfAView : public ::testing::TestWithParam<UnitCase> {};

TEST_P(TimeUnitOfAView, IsTheLargestTheViewSpansOneOf) {
    EXPECT_EQ(timeUnitFor(GetParam().span), GetParam().unit);
}

// A span a hair under a unit still counts as that unit: 0.9999999999e-6 gives microseconds, while
// 9.99e-7 drops to nanoseconds. The units end at both sides, so 3e-10 stays in nanoseconds and
// 5000 in seconds.
INSTANTIATE_TEST_SUITE_P(
    Table, TimeUnitOfAView,
    ::testing::Values(UnitCase{"WholeSeries", 1.499e-4, kUs}, UnitCase{"OneMicrosecond", 1e-6, kUs},
                      UnitCase{"OneMicrosecondRounded", 0.9999999999e-6, kUs},
                      UnitCase{"JustBelow", 9.99e-7, kNs}, UnitCase{"BelowANanosecond", 3e-10, kNs},
                      UnitCase{"Milliseconds", 0.02, kMs}, UnitCase{"Seconds", 2.5, kS},
                      UnitCase{"HoursInSeconds", 5000, kS}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SampleTime, IsTheDecimalProductRoundedOnce) {
    // 3 × 1e-7 in doubles is 3.0000000000000004e-07.
    EXPECT_EQ(sampleTime(4, 1e-7), 3e-7);
    EXPECT_EQ(sampleTime(126, 1e-7), 1.25e-5);
    EXPECT_EQ(sampleTime(1, 1e-7), 0);
    EXPECT_EQ(sampleTime(3, 2.5e-7), 5e-7);
    EXPECT_EQ(sampleTime(1000001, 1e-7), 0.1);
    // A sample number past what a double holds whole is still multiplied
    // out exactly.
    EXPECT_EQ(sampleTime(18446744073709551615u, 1e-7), 1844674407370.9551614);
    for (std::uint64_t n = 1; n <= 3000; ++n) {
        // The expected value is parsed from decimal text, which gives the double nearest to the
        // true product: n = 126 reads "125e-7", or 1.25e-5. Multiplying doubles here would bring
        // in the rounding error under test.
        const std::string text = std::to_string(n - 1) + "e-7";
        double exact = 0;
        std::from_chars(text.data(), text.data() + text.size(), exact);
        ASSERT_EQ(sampleTime(n, 1e-7), exact) << n;
    }
}

struct TextCase {
    const char* name;
    double seconds;
    TimeUnit unit;
    std::string text;
};

class TimeTextInAUnit : public ::testing::TestWithParam<TextCase> {};

TEST_P(TimeTextInAUnit, KeepsTheShortestDigitsWithADecimalComma) {
    EXPECT_EQ(timeText(GetParam().seconds, GetParam().unit), GetParam().text);
}

// The digits are those of the value in its unit, not in seconds: 1.25e-5 s is 0,0125 in ms, and
// 2e-30 s is 2e-21 in ns. The huge and the tiny value take an exponent, and the comma stays.
INSTANTIATE_TEST_SUITE_P(Table, TimeTextInAUnit,
                         ::testing::Values(TextCase{"Readout", 1.25e-5, kUs, "12,5 \u00b5s"},
                                           TextCase{"Zero", 0, kUs, "0 \u00b5s"},
                                           TextCase{"FractionOfTheUnit", 1.25e-5, kMs, "0,0125 ms"},
                                           TextCase{"WholeInASmallerUnit", 1e-7, kNs, "100 ns"},
                                           TextCase{"ThreeSteps", 3e-7, kUs, "0,3 \u00b5s"},
                                           TextCase{"Seconds", 12.75, kS, "12,75 s"},
                                           TextCase{"Huge", 1.5e300, kS, "1,5e+300 s"},
                                           TextCase{"Tiny", 2e-30, kNs, "2e-21 ns"}),
                         [](const auto& info) { return std::string(info.param.name); });

std::vector<std::string> labelsOf(const TimeTicks& ticks) {
    std::vector<std::string> labels;
    for (const TimeTick& tick : ticks.ticks)
        labels.push_back(tick.label);
    return labels;
}

TEST(TimeTicks, CutTheViewIntoRoundTimesInItsUnit) {
    // 1500 samples at 0.1 µs: 0 to 149.9 µs, a tick every 20 µs.
    const TimeTicks whole = timeTicks(1, 1500, 1e-7);
    EXPECT_EQ(whole.unit, kUs);
    EXPECT_EQ(labelsOf(whole),
              (std::vector<std::string>{"0", "20", "40", "60", "80", "100", "120", "140"}));
    ASSERT_EQ(whole.ticks.size(), 8u);
    EXPECT_EQ(whole.ticks[0].position, 1);
    // A position is a sample number, a label a time: 20 µs is 200 steps of 0.1 µs, so its tick
    // sits at sample 201.
    EXPECT_NEAR(whole.ticks[1].position, 201, 1e-9);
    EXPECT_NEAR(whole.ticks[7].position, 1401, 1e-9);
    // One tick spacing before the first tick, outside the view: 1 - 200.
    EXPECT_NEAR(whole.before, -199, 1e-9);

    // Zoomed in to 4 samples around 10 µs: nanoseconds.
    const TimeTicks narrow = timeTicks(100, 104, 1e-7);
    // The view covers 9.9 to 10.3 µs, a span of 0.4 µs, hence nanoseconds; ticks 50 ns apart also
    // fall between samples.
    EXPECT_EQ(narrow.unit, kNs);
    EXPECT_EQ(labelsOf(narrow), (std::vector<std::string>{"9900", "9950", "10000", "10050", "10100",
                                                          "10150", "10200", "10250", "10300"}));
    EXPECT_NEAR(narrow.ticks[2].position, 101, 1e-9);

    // Fractions of the unit.
    EXPECT_EQ(labelsOf(timeTicks(1, 16, 1e-7)),
              (std::vector<std::string>{"0", "0,2", "0,4", "0,6", "0,8", "1", "1,2", "1,4"}));
    // Every tick lies in the view.
    for (const TimeTick& tick : timeTicks(3.3, 47.9, 2.5e-7).ticks) {
        EXPECT_GE(tick.position, 3.3);
        EXPECT_LE(tick.position, 47.9);
    }
    EXPECT_TRUE(timeTicks(5, 5, 1e-7).ticks.empty());
    EXPECT_TRUE(timeTicks(1, NAN, 1e-7).ticks.empty());
}

TEST(TimedReadout, NamesTheTimeThenTheSampleAndItsValues) {
    Shown one{{1, SampleRow(126, 7)}};
    one[0].samples[125] = 101004;
    EXPECT_EQ(timedCursorText(one, 126.2, 1e-7, kUs), "t = 12,5 \u00b5s (próbka 126): 101 004");
    const Shown two{{1, {5, 6}}, {3, {-2500}}};
    EXPECT_EQ(timedCursorText(two, 1, 1e-7, kUs),
              "t = 0 \u00b5s (próbka 1): punkt 1: 5; punkt 3: -2 500");
    // Point 3 has one sample, so at sample 2 it is left out; 2.6 goes to sample 3, which neither
    // point has, and the text is empty.
    EXPECT_EQ(timedCursorText(two, 2, 1e-7, kNs), "t = 100 ns (próbka 2): punkt 1: 6");
    EXPECT_EQ(timedCursorText(two, 2.6, 1e-7, kNs), "");
}

TEST(TimedCsv, HoldsEachSamplesTimeInTheDialectOfOurFractions) {
    const Shown shown{{2, {5, -7, 9}}, {4, {1}}};
    // Semicolons part the cells because the fractions take the comma. Point 4 ends after one
    // sample, so its later cells are empty but keep their separators.
    EXPECT_EQ(timedSeriesCsv(shown, 2.5e-7), "\xEF\xBB\xBF"
                                             "probka;t [s];punkt_2;punkt_4\r\n"
                                             "1;0;5;1\r\n"
                                             "2;2,5e-07;-7;\r\n"
                                             "3;5e-07;9;\r\n");
    // Each time reads back as the sample's own.
    const Shown longer{{1, SampleRow(2000, 0)}};
    const std::string csv = timedSeriesCsv(longer, 1e-7);
    std::size_t at = csv.find("\r\n") + 2;
    for (std::uint64_t n = 1; n <= 2000; ++n) {
        const std::size_t start = csv.find(';', at) + 1;
        std::string cell = csv.substr(start, csv.find(';', start) - start);
        for (char& c : cell)
            if (c == ',')
                c = '.';
        // from_chars leaves the value alone when it fails, and no sample has a negative time, so
        // an unreadable cell fails the comparison.
        double read = -1;
        std::from_chars(cell.data(), cell.data() + cell.size(), read);
        ASSERT_EQ(read, sampleTime(n, 1e-7)) << n;
        at = csv.find("\r\n", at) + 2;
    }
}

} // namespace
