/*
 * Checks the arithmetic and text behind a chart that shows numbered point series and file
 * variables on one time axis: value ranges and ticks, time to position, thinning to pixel columns,
 * the cursor line, CSV export and the shared time step. Small builders make variables whose times
 * are either widened floats or plain doubles, because matching times and printing them depend on
 * which they are. The tests share only constants and those builders, so their order does not
 * matter.
 */
#include "results/mixedview.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

const TimeUnit kNs{"ns", -9};
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// Times as a single-precision file holds them.
std::vector<double> floats(std::initializer_list<float> values) {
    // The iterator pair picks the range constructor, which widens each float. The double from
    // 1e-7f is not the double 1e-7, and the time tests rely on that difference.
    return {values.begin(), values.end()};
}

// `single` says the numbers were widened from floats. Pass false for plain double times, or they
// are matched as floats.
ShownVariable variable(std::string file, std::string name, std::string unit,
                       std::vector<double> time, std::vector<double> values, bool single = true) {
    return {std::move(file), std::move(name),   std::move(unit),
            std::move(time), std::move(values), single};
}

// The other test file has a different RangeCase; the unnamed namespaces keep the two apart.
struct RangeCase {
    const char* name;
    double low;
    double high;
    AxisRange range;
};

class FineValueRange : public ::testing::TestWithParam<RangeCase> {};

TEST_P(FineValueRange, TakesZeroAndWholeStepsOfFractionsToo) {
    const AxisRange range = fineValueRange(GetParam().low, GetParam().high);
    EXPECT_DOUBLE_EQ(range.min, GetParam().range.min);
    EXPECT_DOUBLE_EQ(range.max, GetParam().range.max);
    EXPECT_DOUBLE_EQ(range.step, GetParam().range.step);
}

// Zero joins the span, then both ends move out to whole steps, ten at most. For -101004 to -90000
// the span is -101004 to 0: a step of 10000 would need 11 steps, so 20000 gives 6 and a minimum of
// -120000. All zero or a NaN bound falls back to -1 to 1.
INSTANTIATE_TEST_SUITE_P(
    Table, FineValueRange,
    ::testing::Values(RangeCase{"Milliamperes", 0.0012, 0.0047, {0, 0.005, 0.0005}},
                      RangeCase{"BothSides", -3.2, 1.1, {-3.5, 1.5, 0.5}},
                      RangeCase{"ReversedBounds", 7.5, -0.5, {-1, 8, 1}},
                      RangeCase{"LargeNegative", -101004, -90000, {-120000, 0, 20000}},
                      RangeCase{"AllZero", 0, 0, {-1, 1, 1}},
                      RangeCase{"NotFinite", kNaN, 1, {-1, 1, 1}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FineTicks, CutAnySpanIntoAtMostTenSteps) {
    EXPECT_DOUBLE_EQ(fineTickStep(0.003), 0.0005);
    EXPECT_DOUBLE_EQ(fineTickStep(10), 1);
    // Ten steps of 1 reach only 10, so a span of 11 moves on to a step of 2.
    EXPECT_DOUBLE_EQ(fineTickStep(11), 2);
    EXPECT_DOUBLE_EQ(fineTickStep(0), 1);
    const AxisRange flat = fineVisibleRange(2, 2);
    EXPECT_DOUBLE_EQ(flat.min, 1.9);
    EXPECT_DOUBLE_EQ(flat.max, 2.1);
}

TEST(VariablePositions, LieWhereThePointsSamplesOfThatTimeLie) {
    EXPECT_DOUBLE_EQ(timePosition(0, 1e-7), 1);
    // Positions count from 1: 1.25e-5 / 1e-7 is 125 steps, hence 126.
    EXPECT_DOUBLE_EQ(timePosition(1.25e-5, 1e-7), 126);
    EXPECT_EQ(ownTimeStep({0, 1e-6, 2e-6, 3e-6}), 1e-6);
    // A step needs two different times, so one sample or a repeated time yields none.
    EXPECT_EQ(ownTimeStep({5}), std::nullopt);
    EXPECT_EQ(ownTimeStep({1, 1}), std::nullopt);
}

TEST(VisibleVariableValues, HoldTheSamplesInViewAndTheirNeighbours) {
    const ShownVariable v =
        variable("a.pl4", "v:A", "V", {0, 1, 2, 3, 4, 5}, {100, -7, 3, kNaN, 9, -50}, false);
    // Positions 1 to 6 at step 1; the view from 3.5 to 4.5 holds the NaN
    // at position 4 alone, and its neighbours on both sides.
    EXPECT_EQ(visibleVariableValues(v, 1, 3.5, 4.5), (std::pair<double, double>{3, 9}));
    // A view wider than the data takes every sample, and the NaN is passed over.
    EXPECT_EQ(visibleVariableValues(v, 1, -10, 100), (std::pair<double, double>{-50, 100}));
    const ShownVariable missing = variable("a.pl4", "v:A", "V", {0, 1}, {kNaN, kNaN});
    EXPECT_EQ(visibleVariableValues(missing, 1, -10, 10), std::nullopt);
}

TEST(DrawnTimedPoints, KeepEachColumnsExtremesInOrderAndTheNeighboursOfTheView) {
    // Ten positions a pixel column from 10 on, one column a position.
    std::vector<double> positions;
    std::vector<double> values;
    for (int i = 0; i < 40; ++i) {
        // The product carries rounding error, so positions are compared within 1e-12 below, while
        // the values must match exactly.
        positions.push_back(i * 0.1);
        values.push_back(i % 10 == 3 ? 50 : i % 10 == 6 ? -50 : i);
    }
    // At 2 / 1.95 pixels per unit, 2.0 falls at 1.026, clear of the column border, and 3.0 lies
    // just outside the view.
    const std::vector<ChartValue> drawn = drawnTimedPoints(positions, values, 1, 2.95, 0, 2);
    // The point before the view (0.9), then of column 0 (1.0 to 1.9) and
    // column 1 (2.0 to 2.9) first, highest, lowest, last; then 3.0 after.
    const std::vector<ChartValue> expected{{0.9, 9},  {1.0, 10}, {1.3, 50},  {1.6, -50}, {1.9, 19},
                                           {2.0, 20}, {2.3, 50}, {2.6, -50}, {2.9, 29},  {3.0, 30}};
    ASSERT_EQ(drawn.size(), expected.size());
    for (std::size_t i = 0; i < drawn.size(); ++i) {
        EXPECT_NEAR(drawn[i].x, expected[i].x, 1e-12) << i;
        EXPECT_EQ(drawn[i].y, expected[i].y) << i;
    }
    // No width, or positions out of order: every finite point.
    EXPECT_EQ(drawnTimedPoints(positions, values, 1, 2, 0, 0).size(), 40u);
    // The NaN at position 1 is dropped and the other points keep the order they were given in.
    EXPECT_EQ(drawnTimedPoints({2, 1, 3}, {1, kNaN, 3}, 0, 4, 0, 100),
              (std::vector<ChartValue>{{2, 1}, {3, 3}}));
}

TEST(MixedCursorText, NamesTheSeriesItReadsAndItsOwnSample) {
    const Shown points{{1, {10, 20, 30}}};
    const ShownVariables variables{
        variable("wynik.pl4", "c:A-B", "A", floats({0, 1e-7f, 2e-7f}), {0.5, 1.5, -2.25})};
    EXPECT_EQ(mixedCursorText(points, variables, 0, 2.2, 1e-7, kNs),
              "t = 100 ns (punkt 1, próbka 2): 20");
    // The float's time told as its digits read, the unit after the value.
    EXPECT_EQ(mixedCursorText(points, variables, 1, 2.8, 1e-7, kNs),
              "t = 200 ns (wynik.pl4: c:A-B, próbka 3): -2,25 A");
    // Position 9 is past the third and last sample of either series, so there is nothing to read.
    EXPECT_EQ(mixedCursorText(points, variables, 0, 9, 1e-7, kNs), "");
    EXPECT_EQ(mixedCursorText(points, variables, 1, 9, 1e-7, kNs), "");
    // Series are numbered with the points first and the variables after them; here 0 and 1 exist
    // and 2 does not.
    EXPECT_EQ(mixedCursorText(points, variables, 2, 2, 1e-7, kNs), "");
}

// The union of the times, the points' sample times and the variables'
// floats taken as one where they are the same float.
TEST(MixedCsv, HasARowForEveryDistinctTimeAndAnEmptyCellWhereASeriesHasNone) {
    // These samples fall at 0, 1e-7 and 2e-7. With the variables' 1.5e-7 and 3e-7 that makes five
    // rows. The NaN leaves its cell empty but its time keeps a row, and a name holding the
    // separator is quoted.
    const Shown points{{2, {10, -20, 30}}};
    const ShownVariables variables{
        variable("wynik.pl4", "v:N1", "V", floats({0, 1e-7f, 1.5e-7f, 3e-7f}), {1.5, 2.5, kNaN, 4}),
        variable("wynik.pl4", "t;1", "", floats({1e-7f}), {7})};
    EXPECT_EQ(mixedCsv(points, variables, 1e-7), "\xEF\xBB\xBF"
                                                 "t [s];punkt_2;v:N1 [V];\"t;1\"\r\n"
                                                 "0;10;1,5;\r\n"
                                                 "1e-07;-20;2,5;7\r\n"
                                                 "1,5e-07;;;\r\n"
                                                 "2e-07;30;;\r\n"
                                                 "3e-07;;4;\r\n");
}

TEST(MixedCsv, NamesTheFileWhereTwoVariablesShareANameAndKeepsRepeatedTimes) {
    // Time 0 occurs twice in one variable and gets two rows, while 1e-6 is shared by both files
    // and gets one. The widened 0.1f prints as 0,1 rather than with its float error.
    const ShownVariables variables{variable("a.pl4", "v:X", "V", {0, 0, 1e-6}, {1, 2, 3}, false),
                                   variable("b.cfg", "v:X", "V", {1e-6}, {0.1f}, true)};
    // Without a step the points have no times: the variables alone.
    EXPECT_EQ(mixedCsv({{1, {5}}}, variables, std::nullopt),
              "\xEF\xBB\xBF"
              "t [s];a.pl4: v:X [V];b.cfg: v:X [V]\r\n"
              "0;1;\r\n"
              "0;2;\r\n"
              "1e-06;3;0,1\r\n");
}

TEST(CommonTimeStep, IsTheStepEveryVariableIsSampledAtFromZero) {
    const ShownVariable onGrid =
        variable("a.pl4", "v:A", "V", floats({0, 1e-7f, 2e-7f, 3e-7f}), {1, 2, 3, 4});
    // The third sample is at 1.5e-7 where the grid expects 2e-7.
    const ShownVariable offGrid =
        variable("b.pl4", "v:B", "V", floats({0, 1e-7f, 1.5e-7f}), {1, 2, 3});
    // Evenly spaced, but the first sample is not at zero, so its sample numbers would not line up
    // with the points'.
    const ShownVariable late = variable("c.pl4", "v:C", "V", floats({1e-7f, 2e-7f}), {1, 2});
    // Alone, the file's own step as its digits read.
    EXPECT_EQ(commonTimeStep({onGrid}, std::nullopt), 1e-7);
    EXPECT_EQ(commonTimeStep({onGrid}, 1e-7), 1e-7);
    // The step given must agree with the variable's own: 1e-7 against 2e-7 leaves no common step.
    EXPECT_EQ(commonTimeStep({onGrid}, 2e-7), std::nullopt);
    EXPECT_EQ(commonTimeStep({onGrid, offGrid}, 1e-7), std::nullopt);
    EXPECT_EQ(commonTimeStep({late}, 1e-7), std::nullopt);
    // A double-precision time must be the sample time itself.
    EXPECT_EQ(commonTimeStep({variable("d.cfg", "x", "", {0, 0.001, 0.002}, {1, 2, 3}, false)},
                             std::nullopt),
              0.001);
}

} // namespace
