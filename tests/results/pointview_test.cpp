/*
 * Checks how rows of samples become what the viewer shows: axis ranges, tick steps, notes, cursor
 * text, CSV and clipped lines, and how a faulty value in a results file is located. The
 * table-driven suites pair a case struct with one test body and a list of named cases. Samples
 * mostly pass through `pick`, which turns point numbers into pairs of number and row for the
 * function under test. The fault suite instead writes a file, indexes it and asks the index.
 */
#include "results/pointview.h"

#include "tests/support/filebytes.h"
#include "tests/support/resultstext.h"
#include "tests/support/scratchfolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

namespace {

// The ends of the 32-bit range. Their distance, 4294967295, does not fit a 32-bit integer, so
// bounds over both must be worked out in a wider type.
constexpr std::int32_t kLowest = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kHighest = std::numeric_limits<std::int32_t>::max();

// The parentheses matter: they give `length` copies of `value`, while braces would make a row
// holding the two numbers themselves.
SampleRow rowOfLength(std::size_t length, std::int32_t value) {
    return SampleRow(length, value);
}

using ShownPoints = std::vector<int>;

// The rows of `table` for `points`, as the viewer shows them.
Shown pick(const SampleTable& table, const ShownPoints& points) {
    Shown shown;
    // Points count from 1 and rows from 0, so point 3 reads `table[2]`. A point of 0 would wrap
    // round to the largest `std::size_t`, so callers pass numbers from 1 up to the number of rows.
    // The order of `points` is kept.
    for (int point : points)
        shown.push_back({point, table[static_cast<std::size_t>(point - 1)]});
    return shown;
}

struct StepCase {
    double span;
    double step;
};

class TickStep : public testing::TestWithParam<StepCase> {};

// The expected steps are 1, 2 or 5 times a power of ten, the smallest that needs no more than ten
// steps, and not below 1. A span of 21 would need 10.5 steps of 2, so it gets 5.
TEST_P(TickStep, CutsTheSpanIntoAtMostTenWholeSteps) {
    EXPECT_EQ(tickStep(GetParam().span), GetParam().step);
}

// The pairs 10 and 11, 20 and 21, 50 and 51, 1000 and 1001 sit on both sides of a change of step.
// The last span is the whole 32-bit range: steps of 2e8 would be over 21, steps of 5e8 are under
// 9.
INSTANTIATE_TEST_SUITE_P(Spans, TickStep,
                         testing::Values(StepCase{0, 1}, StepCase{1, 1}, StepCase{10, 1},
                                         StepCase{11, 2}, StepCase{20, 2}, StepCase{21, 5},
                                         StepCase{50, 5}, StepCase{51, 10}, StepCase{1000, 100},
                                         StepCase{1001, 200}, StepCase{6e6, 1e6},
                                         StepCase{4294967295.0, 5e8}));

struct BoundsCase {
    // Becomes the end of the test's name, so it has to be unique within the suite and made of
    // letters, digits and underscores, as GoogleTest demands.
    const char* name;
    SampleTable samples;
    ShownPoints shown;
    // The sample axis comes first, then the value axis, each as lowest, highest and step.
    ViewBounds expected;
};

class ViewBoundsOf : public testing::TestWithParam<BoundsCase> {};

// The value axis takes in zero and is widened outwards to multiples of its step; the sample axis
// ends exactly at the longest shown row. For -1234567 to 7654321 the span of 8888888 gives a step
// of 1000000, hence -2000000 to 8000000.
TEST_P(ViewBoundsOf, CoverTheShownRowsAndZeroInWholeSteps) {
    EXPECT_EQ(viewBounds(pick(GetParam().samples, GetParam().shown)), GetParam().expected);
}

// An axis must not shrink to a point: a row of one sample or none still gives samples 1 to 2, and
// values that are all zero or absent give -1 to 1.
INSTANTIATE_TEST_SUITE_P(
    Tables, ViewBoundsOf,
    testing::Values(
        BoundsCase{"NothingStored", {}, {1}, {{1, 2, 1}, {-1, 1, 1}}},
        BoundsCase{"AllZero", {SampleRow{0, 0, 0}}, {1}, {{1, 3, 1}, {-1, 1, 1}}},
        BoundsCase{"OneSample", {SampleRow{7}}, {1}, {{1, 2, 1}, {0, 7, 1}}},
        // Positive values only: the range still starts at the zero line.
        BoundsCase{"PositiveFromZero",
                   {SampleRow{2500000, 5000000, 100}},
                   {1},
                   {{1, 3, 1}, {0, 5000000, 500000}}},
        BoundsCase{"NegativeToZero", {SampleRow{-30, -12}}, {1}, {{1, 2, 1}, {-30, 0, 5}}},
        BoundsCase{"WidenedToWholeSteps",
                   {SampleRow{-1234567, 7654321}},
                   {1},
                   {{1, 2, 1}, {-2000000, 8000000, 1000000}}},
        BoundsCase{"WholeRow", {rowOfLength(1001, 3)}, {1}, {{1, 1001, 100}, {0, 3, 1}}},
        BoundsCase{
            "PastTheConversionsRow", {rowOfLength(5000, 3)}, {1}, {{1, 5000, 500}, {0, 3, 1}}},
        BoundsCase{"TheFullIntegerRange",
                   {SampleRow{kLowest, kHighest}},
                   {1},
                   {{1, 2, 1}, {-2500000000.0, 2500000000.0, 500000000}}},
        // Only the rows on show count, whichever is the longest.
        BoundsCase{"OtherRowsIgnored",
                   {SampleRow{-900, 900, 1, 1, 1}, SampleRow{4, 8}},
                   {2},
                   {{1, 2, 1}, {0, 8, 1}}},
        BoundsCase{"AllFourTogether",
                   {SampleRow{10}, SampleRow{-20, 5}, rowOfLength(600, 1), SampleRow{}},
                   {1, 2, 3, 4},
                   {{1, 600, 100}, {-20, 10, 5}}}),
    [](const testing::TestParamInfo<BoundsCase>& info) { return info.param.name; });

TEST(ModuleCut, IsShownAndToldOnlyBeyondTheModulesArray) {
    // The first two rows lie on either side of the limit: 512 samples fit whole, 513 are one too
    // many.
    const SampleTable samples{rowOfLength(512, 1), rowOfLength(513, 1), SampleRow{}, SampleRow{}};
    EXPECT_FALSE(showsModuleCut(pick(samples, {1})));
    EXPECT_TRUE(showsModuleCut(pick(samples, {2})));
    // One row past the limit is enough for the mark, whatever the other rows hold.
    EXPECT_TRUE(showsModuleCut(pick(samples, {1, 2, 3, 4})));
    EXPECT_FALSE(showsModuleCut(pick(samples, {3, 4})));

    EXPECT_EQ(moduleCutNotice(1, 0), std::nullopt);
    EXPECT_EQ(moduleCutNotice(1, 512), std::nullopt);
    EXPECT_EQ(moduleCutNotice(1, 513), "moduł przyjmuje 512 z 513 próbek punktu 1");
    EXPECT_EQ(moduleCutNotice(7, 1001), "moduł przyjmuje 512 z 1001 próbek punktu 7");

    EXPECT_EQ(moduleCutLabel(),
              "koniec tablicy W[1..512] modułu\ndalsze próbki nie trafiają do modułu");
    // Halfway between samples 512 and 513, so the mark falls on neither.
    EXPECT_EQ(kModuleCutAt, 512.5);

    // The note says every cut of what is shown.
    EXPECT_EQ(sampleNote(pick(samples, {1})), "próbki: 512");
    // With several points the note gives each its number and count in the order passed in, 9
    // before 4, and adds the cut for the point that has one.
    EXPECT_EQ(sampleNote({{9, rowOfLength(2000, 1)}, {4, SampleRow{}}}),
              "próbki: punkt 9 – 2000, punkt 4 – 0; moduł przyjmuje 512 z 2000 próbek punktu 9");
}

TEST(PointTexts, NameWhatIsShownAndListEveryPoint) {
    EXPECT_EQ(shownName({{3, {}}}), "Punkt nr 3");
    EXPECT_EQ(shownName({{1, {}}, {2, {}}, {12, {}}}), "Punkty nr 1, 2, 12");

    SeriesSummary summary;
    // With no samples the lowest and highest cells stay blank, so a missing value cannot be taken
    // for a 0.
    EXPECT_EQ(pointListCells(5, summary), (std::array<std::string, 4>{"Punkt nr 5", "0", "", ""}));
    summary.samples = 4000;
    // Written as a subtraction because 2147483648 does not fit an `int`, and the minus sign is
    // applied after the literal gets its type.
    summary.lowest = -2147483647 - 1;
    summary.highest = 17;
    EXPECT_EQ(pointListCells(12, summary),
              (std::array<std::string, 4>{"Punkt nr 12", "4000", "-2147483648", "17"}));
}

struct CursorCase {
    const char* name;
    ShownPoints shown;
    double x;
    std::string expected;
};

class CursorTextAt : public testing::TestWithParam<CursorCase> {};

// The position is rounded to the nearest sample, halves upwards: 2.49 reads sample 2, 2.5 reads
// sample 3, and 3.5 reads past a row of three. Points with no such sample are left out, and if
// none has it the text is empty.
TEST_P(CursorTextAt, NamesTheNearestSampleAndItsValues) {
    const SampleTable samples{SampleRow{2500000, -5000000, 17}, SampleRow{-1}, SampleRow{},
                              SampleRow{0, 42}};
    EXPECT_EQ(cursorText(pick(samples, GetParam().shown), GetParam().x), GetParam().expected);
}

// A position of 1e12 does not fit a 32-bit integer and NaN fits none. Converting such a double is
// undefined in C++, so these positions have to be ruled out before any conversion.
INSTANTIATE_TEST_SUITE_P(
    Positions, CursorTextAt,
    testing::Values(CursorCase{"FirstSample", {1}, 1.0, "próbka 1: 2500000"},
                    CursorCase{"RoundsDown", {1}, 2.49, "próbka 2: -5000000"},
                    CursorCase{"RoundsUp", {1}, 2.5, "próbka 3: 17"},
                    CursorCase{"PastTheRow", {1}, 3.5, ""},
                    CursorCase{"BeforeTheFirst", {1}, 0.4, ""},
                    CursorCase{"FarLeft", {1}, -1e12, ""}, CursorCase{"FarRight", {1}, 1e12, ""},
                    CursorCase{"NotANumber", {1}, std::nan(""), ""},
                    CursorCase{"EmptyRow", {3}, 1.0, ""},
                    CursorCase{"SeveralPoints",
                               {1, 2, 3, 4},
                               1.0,
                               "próbka 1: punkt 1: 2500000; punkt 2: -1; punkt 4: 0"},
                    CursorCase{"SeveralPointsPastSomeRows",
                               {1, 2, 3, 4},
                               2.2,
                               "próbka 2: punkt 1: -5000000; punkt 4: 42"}),
    [](const testing::TestParamInfo<CursorCase>& info) { return info.param.name; });

struct CsvCase {
    const char* name;
    ShownPoints shown;
    std::string expected;
};

class SeriesCsvOf : public testing::TestWithParam<CsvCase> {};

// Lines run to the end of the longest shown row. A row that has ended leaves its cell empty but
// keeps its comma, so the columns stay in line: sample 2 of all four points gives
// `2,-2147483648,,0,`. With no samples at all the header stands alone.
TEST_P(SeriesCsvOf, HasTheSampleNumberThenOneColumnPerShownPoint) {
    const SampleTable samples{SampleRow{2500000, kLowest}, SampleRow{}, SampleRow{-7, 0, kHighest},
                              SampleRow{5}};
    EXPECT_EQ(seriesCsv(pick(samples, GetParam().shown)), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Shown, SeriesCsvOf,
    testing::Values(CsvCase{"OnePoint", {1}, "probka,punkt_1\n1,2500000\n2,-2147483648\n"},
                    CsvCase{"AnEmptyPoint", {2}, "probka,punkt_2\n"},
                    CsvCase{"AllFour",
                            {1, 2, 3, 4},
                            "probka,punkt_1,punkt_2,punkt_3,punkt_4\n"
                            "1,2500000,,-7,5\n"
                            "2,-2147483648,,0,\n"
                            "3,,,2147483647,\n"}),
    [](const testing::TestParamInfo<CsvCase>& info) { return info.param.name; });

using Pieces = std::vector<std::vector<ChartValue>>;

struct ClipCase {
    const char* name;
    std::vector<ChartValue> points;
    // One list of points for each stretch inside the box, so a line that leaves and returns gives
    // two.
    Pieces expected;
};

class ClippedPolyline : public testing::TestWithParam<ClipCase> {};

// The box runs from (0, 0) to (10, 10).
TEST_P(ClippedPolyline, KeepsThePiecesInsideCutWhereTheyCross) {
    EXPECT_EQ(clippedPolyline(GetParam().points, {0, 0}, {10, 10}), GetParam().expected);
}

// From (1, 5) to (3, 25) the line climbs 10 per unit and meets the top edge at x = 1.5; on the way
// down it meets it at 4.5. `PassesTheCornerOutside` reaches x = 0 at y = 11, so it misses the box
// although its extent overlaps it. A single point has no segment and gives no piece.
INSTANTIATE_TEST_SUITE_P(
    Lines, ClippedPolyline,
    testing::Values(ClipCase{"AllInside", {{1, 1}, {2, 5}, {9, 9}}, {{{1, 1}, {2, 5}, {9, 9}}}},
                    ClipCase{"AllOutside", {{-5, 20}, {-1, 30}, {20, 40}}, {}},
                    ClipCase{"LeavesAndComesBack",
                             {{1, 5}, {3, 25}, {5, 5}},
                             {{{1, 5}, {1.5, 10}}, {{4.5, 10}, {5, 5}}}},
                    ClipCase{"CrossesTheWholeBox", {{-10, 5}, {20, 5}}, {{{0, 5}, {10, 5}}}},
                    ClipCase{"OnTheEdge", {{0, 0}, {10, 0}}, {{{0, 0}, {10, 0}}}},
                    ClipCase{"PassesTheCornerOutside", {{-2, 9}, {2, 13}}, {}},
                    ClipCase{"OnePoint", {{5, 5}}, {}},
                    ClipCase{"Vertical", {{5, -5}, {5, 15}}, {{{5, 0}, {5, 10}}}}),
    [](const testing::TestParamInfo<ClipCase>& info) { return info.param.name; });

struct VisibleCase {
    const char* name;
    SampleTable samples;
    ShownPoints shown;
    double from;
    double to;
    double min;
    double max;
};

class VisibleValues : public testing::TestWithParam<VisibleCase> {};

TEST_P(VisibleValues, SpanTheSamplesInViewAndTheirNeighboursWithAMargin) {
    const VisibleCase& c = GetParam();
    // The range to fall back on when no shown sample is in view. Its step of 20 equals
    // `tickStep(200)`, which the last check needs in the `NothingInView` case.
    const AxisRange whole{-100, 100, 20};
    const AxisRange range = visibleValues(pick(c.samples, c.shown), c.from, c.to, whole);
    EXPECT_EQ(range.min, c.min);
    EXPECT_EQ(range.max, c.max);
    EXPECT_EQ(range.step, tickStep(c.max - c.min));
}

const SampleTable kRising{SampleRow{0, 100, 200, 300, 400, 500}, SampleRow{-1000, 1000},
                          SampleRow{7, 7, 7, 7}};

// The view is widened to whole samples, so edges already on a sample add no neighbour: 4 to 5
// gives 300 to 400, plus 5 each way. A flat line has no height to take a twentieth of and gets 1
// each way.
INSTANTIATE_TEST_SUITE_P(Views, VisibleValues,
                         testing::Values(
                             // Samples 2 to 4 (the view from 2.5 to 3.5 and one beside it on
                             // each side): 100 to 300, and a twentieth of 200 more each way.
                             VisibleCase{"Neighbours", kRising, {1}, 2.5, 3.5, 90, 310},
                             VisibleCase{"OnWholeSamples", kRising, {1}, 2, 4, 90, 310},
                             VisibleCase{"EverySeriesShown", kRising, {1, 2}, 1, 2, -1100, 1100},
                             // A series that ends before the view is left out.
                             VisibleCase{"PastAShorterSeries", kRising, {1, 2}, 4, 5, 295, 405},
                             VisibleCase{"AFlatLine", kRising, {3}, 1, 4, 6, 8},
                             VisibleCase{"NothingInView", kRising, {3}, 5, 6, -100, 100}),
                         [](const testing::TestParamInfo<VisibleCase>& info) {
                             return std::string(info.param.name);
                         });

struct FaultCase {
    const char* name;
    std::vector<std::string> lines;
    int point;
    std::optional<ValueFault> expected;
};

// `ScratchFolderTest` already brings the GoogleTest base class, so the parameter comes from
// `WithParamInterface`; `TestWithParam` would add that base a second time.
class ValueFaultOf : public ScratchFolderTest, public testing::WithParamInterface<FaultCase> {};

// The fault must be present exactly when the index has a nonzero `notInteger` for the same point,
// so the two cannot drift apart unnoticed.
TEST_P(ValueFaultOf, NamesTheLineAndTheTextOfTheValue) {
    writeFileBytes(path("FT01.F85"), joinLines(GetParam().lines));
    const ResultsIndex index = indexResultsFile(path("FT01.F85"));
    const std::optional<ValueFault> fault = valueFault(index, GetParam().point);
    EXPECT_EQ(fault, GetParam().expected);
    EXPECT_EQ(fault.has_value(),
              index.series[static_cast<std::size_t>(GetParam().point - 1)].notInteger != 0);
}

// Five lines after a value settle that it belongs to the series, so cases add these where the
// value has to count.
const std::vector<std::string> kBlanks(5, " ");

// Joins two lists of lines for the cases below. A bare braced list cannot be an operand of `+`,
// which is why those cases spell out the vector type.
std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

INSTANTIATE_TEST_SUITE_P(
    Files, ValueFaultOf,
    testing::Values(
        FaultCase{"AFirstValue",
                  std::vector<std::string>{"FFTSES", kMarker, valueLine("   700000")} + kBlanks +
                      std::vector<std::string>{kMarker, valueLine("1600000.5")} + kBlanks,
                  2, ValueFault{10, "1600000.5"}},
        // A later value takes the part before its ".".
        FaultCase{"ALaterValue",
                  std::vector<std::string>{kMarker, valueLine("   700000"), valueLine("short"),
                                           valueLine("  12x45.5")} +
                      kBlanks,
                  1, ValueFault{4, "  12x45"}},
        // At the end of the text the last lines belong to the series.
        FaultCase{"AtTheEnd",
                  {kMarker, valueLine("   700000"), valueLine("  12x45.5")},
                  1,
                  ValueFault{3, "  12x45"}},
        // Within the 5 lines before the next marker: not the series'.
        FaultCase{"BeforeTheNextMarker",
                  std::vector<std::string>{kMarker, valueLine("   700000"), valueLine("  12x45.5"),
                                           " ", " ", " ", kMarker, valueLine("   700000")} +
                      kBlanks,
                  1, std::nullopt},
        FaultCase{"NoFault", std::vector<std::string>{kMarker, valueLine("   700000")} + kBlanks, 1,
                  std::nullopt}),
    [](const testing::TestParamInfo<FaultCase>& info) { return std::string(info.param.name); });

TEST(ModuleFault, RefusesTheModuleNamingThePointTheLineAndTheValue) {
    EXPECT_EQ(moduleFaultRefusal(6, {7, "1600000.5"}),
              "Z punktu nr 6 nie powstanie moduł: wartość '1600000.5' w wierszu 7 nie jest "
              "liczbą całkowitą");
}

// Polish uses "punkty" after 22 but "punktów" after 25. At the limit itself there is no note, and
// the closing "; " lets more text follow directly.
TEST(ChosenNote, CountsThePointsInPolish) {
    EXPECT_EQ(chosenNote(kMostShownTogether), "");
    EXPECT_EQ(chosenNote(22), "zaznaczono 22 punkty, pokazano pierwsze 20; ");
    EXPECT_EQ(chosenNote(25), "zaznaczono 25 punktów, pokazano pierwsze 20; ");
}

} // namespace
