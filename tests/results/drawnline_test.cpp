#include "results/drawnline.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <string>
#include <vector>

namespace {

using Points = std::vector<ChartValue>;

// Points at x = 1, 2, ... through `values`.
Points atSamples(const std::vector<double>& xs, const SampleRow& samples) {
    Points points;
    for (double x : xs)
        points.push_back({x, static_cast<double>(samples[static_cast<std::size_t>(x) - 1])});
    return points;
}

struct DrawnCase {
    std::string name;
    SampleRow samples;
    double from;
    double to;
    double width;
    std::vector<double> kept; // the sample numbers handed to the painter
    double left = 0;          // the plot's left edge, in pixels
};

class DrawnPoints : public testing::TestWithParam<DrawnCase> {};

TEST_P(DrawnPoints, KeepsWhatTheColumnsNeed) {
    const DrawnCase& c = GetParam();
    EXPECT_EQ(drawnPoints(c.samples, c.from, c.to, c.left, c.width), atSamples(c.kept, c.samples));
}

SampleRow counting(int count) {
    SampleRow row;
    for (int n = 1; n <= count; ++n)
        row.push_back(n);
    return row;
}

const double kNaN = std::numeric_limits<double>::quiet_NaN();

// Ten samples over [0.5, 10.5] in two columns: samples 1-5 fall in the
// first ((x - 0.5) * 2 / 10 below 1), 6-10 in the second.
INSTANTIATE_TEST_SUITE_P(
    Cases, DrawnPoints,
    testing::Values(
        DrawnCase{"Constant", SampleRow(10, 5), 0.5, 10.5, 2, {1, 5, 6, 10}},
        // A spike of one sample inside a column, up in the first, down in
        // the second; the first of equal values is the lowest or highest.
        DrawnCase{"Spikes", {0, 0, 100, 0, 0, 0, 0, -50, 0, 0}, 0.5, 10.5, 2, {1, 3, 5, 6, 8, 10}},
        // The lowest after the highest stays after it.
        DrawnCase{"FallingColumn", {1, 2, 9, 3, -4, 5, 5, 5, 5, 5}, 0.5, 10.5, 2, {1, 3, 5, 6, 10}},
        // Zoomed to [14.5, 24.5]: samples 15-19 and 20-24 make the columns;
        // 5-14 and 25-34, the two columns beside the plot on each side, are
        // handed whole; 4 and 35 lead the line out of the plot.
        DrawnCase{"CutMidColumn", counting(40), 14.5, 24.5, 2, {4,  5,  6,  7,  8,  9,  10, 11, 12,
                                                                13, 14, 15, 19, 20, 24, 25, 26, 27,
                                                                28, 29, 30, 31, 32, 33, 34, 35}},
        DrawnCase{"FewerSamplesThanColumns", {3, -1, 4, 1, -5, 9}, 1, 6, 100, {1, 2, 3, 4, 5, 6}},
        // Four samples to a column are handed as they are.
        DrawnCase{
            "FourToAColumn", {0, 9, -9, 0, 1, 2, 3, 4}, 0.5, 8.5, 2, {1, 2, 3, 4, 5, 6, 7, 8}},
        // Between two samples: the one segment across the view.
        DrawnCase{"NoSampleInside", counting(10), 3.2, 3.8, 50, {3, 4}},
        DrawnCase{"PastTheEnd", counting(10), 12, 20, 50, {10}},
        DrawnCase{"BeforeTheStart", counting(10), -5, 0.5, 50, {1}},
        DrawnCase{"EmptyRangeGivesEverySample", counting(6), 5, 5, 10, {1, 2, 3, 4, 5, 6}},
        DrawnCase{"LessThanAPixelGivesEverySample", counting(6), 1, 6, 0.5, {1, 2, 3, 4, 5, 6}},
        DrawnCase{"UnboundedGivesEverySample", counting(6), kNaN, 6, 10, {1, 2, 3, 4, 5, 6}},
        // A plot from the middle of pixel 0 to the middle of pixel 2:
        // samples 4-10 share pixel 1, wholly inside; 1-3 and 11-14 the
        // pixels the plot's edges cut, handed whole.
        DrawnCase{"PlotEdgesInsidePixels",
                  SampleRow(14, 5),
                  0.5,
                  14.5,
                  2,
                  {1, 2, 3, 4, 10, 11, 12, 13, 14},
                  0.5},
        DrawnCase{"NoSamples", {}, 1, 2, 10, {}}),
    [](const testing::TestParamInfo<DrawnCase>& info) { return info.param.name; });

struct RangeCase {
    double from;
    double to;
    double left;
    double width;
};

class DrawnColumns : public testing::TestWithParam<RangeCase> {};

// A long noisy series with lone spikes: what the painter is handed is a
// subsequence of the samples that gives every column its first and last
// sample and its whole span of values, at most four points a column, and
// the neighbours just outside the range.
TEST_P(DrawnColumns, EveryColumnKeepsItsEndsAndItsSpan) {
    const auto [from, to, left, width] = GetParam();
    SampleRow samples;
    std::uint32_t state = 12345;
    for (int n = 1; n <= 324199; ++n) {
        state = state * 1664525u + 1013904223u;
        std::int32_t value = static_cast<std::int32_t>(state >> 12) - (1 << 19);
        if (n % 9973 == 0)
            value = (n % 2 ? 1 : -1) * 2000000000;
        samples.push_back(value);
    }
    const Points drawn = drawnPoints(samples, from, to, left, width);
    ASSERT_FALSE(drawn.empty());
    for (std::size_t i = 0; i < drawn.size(); ++i) {
        const double x = drawn[i].x;
        ASSERT_EQ(x, std::floor(x));
        ASSERT_GE(x, 1);
        ASSERT_LE(x, static_cast<double>(samples.size()));
        ASSERT_EQ(drawn[i].y, samples[static_cast<std::size_t>(x) - 1]);
        if (i > 0) {
            ASSERT_GT(x, drawn[i - 1].x);
        }
    }
    // Beside the columns that hold the edges: at most four a column.
    const double edgeSamples = 6 * std::ceil(2 * (to - from) / width + 1);
    EXPECT_LE(static_cast<double>(drawn.size()), 4 * (std::ceil(width) + 1) + edgeSamples + 2);

    struct Span {
        double first = 0, last = 0, lowest = 0, highest = 0;
    };
    // Column by column, from the pixel a sample falls in, mapped as the
    // chart maps it: the distance from the left edge times pixels per unit;
    // and two columns beside the plot on each side.
    const double perPixel = width / (to - from);
    const double low = from - 2 / perPixel;
    const double high = to + 2 / perPixel;
    const auto columnOf = [&](double x) {
        return static_cast<int>(std::floor(left + (x - from) * perPixel));
    };
    std::map<int, Span> whole, kept;
    const auto note = [&](std::map<int, Span>& spans, double x, double y) {
        const auto [at, added] = spans.try_emplace(columnOf(x), Span{x, x, y, y});
        at->second.last = x;
        at->second.lowest = std::min(at->second.lowest, y);
        at->second.highest = std::max(at->second.highest, y);
    };
    for (std::size_t n = 1; n <= samples.size(); ++n)
        if (static_cast<double>(n) >= low && static_cast<double>(n) <= high)
            note(whole, static_cast<double>(n), samples[n - 1]);
    for (const ChartValue& point : drawn)
        if (point.x >= low && point.x <= high)
            note(kept, point.x, point.y);
    ASSERT_EQ(kept.size(), whole.size());
    // Columns the plot does not wholly cover keep every sample.
    std::map<int, int> wholeCount, keptCount;
    for (std::size_t n = 1; n <= samples.size(); ++n)
        if (static_cast<double>(n) >= low && static_cast<double>(n) <= high)
            ++wholeCount[columnOf(static_cast<double>(n))];
    for (const ChartValue& point : drawn)
        if (point.x >= low && point.x <= high)
            ++keptCount[columnOf(point.x)];
    for (const auto& [column, count] : wholeCount)
        if (column < left || column + 1 > left + width) {
            EXPECT_EQ(keptCount[column], count) << "column " << column;
        }
    for (const auto& [column, span] : whole) {
        SCOPED_TRACE("column " + std::to_string(column));
        EXPECT_EQ(kept[column].first, span.first);
        EXPECT_EQ(kept[column].last, span.last);
        EXPECT_EQ(kept[column].lowest, span.lowest);
        EXPECT_EQ(kept[column].highest, span.highest);
    }
    const double before = std::ceil(low) - 1;
    const double after = std::floor(high) + 1;
    if (before >= 1) {
        EXPECT_EQ(drawn.front().x, before);
    }
    if (after <= static_cast<double>(samples.size())) {
        EXPECT_EQ(drawn.back().x, after);
    }
}

INSTANTIATE_TEST_SUITE_P(Ranges, DrawnColumns,
                         testing::Values(RangeCase{1, 324199, 0, 777}, RangeCase{1, 324199, 0, 1},
                                         RangeCase{1, 324199, 113.6, 611.4},
                                         RangeCase{1234.5, 5678.25, 40.25, 300},
                                         RangeCase{100000, 100600, 0.5, 800},
                                         RangeCase{-20, 400000, 0, 1920}));

} // namespace
