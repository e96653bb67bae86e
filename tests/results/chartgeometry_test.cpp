/*
 * Pins the pixel geometry of four charts laid out two by two: the list of shapes that chartShapes
 * builds from a sample table, and the lookup in the other direction, chartAt, from a pixel to a
 * chart number. The list has a fixed order, so some tests reach a shape by its index, while others
 * filter one kind out with shapesOf. Expected coordinates are plain literals, so a change of
 * layout has to be repeated here.
 */
#include "results/chartgeometry.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <variant>
#include <vector>

namespace {

// Copies out the shapes of one kind, keeping their order. For traces the position equals the
// chart's index only if no chart before it is empty, because an empty row produces no trace.
template <typename Shape> std::vector<Shape> shapesOf(const std::vector<ChartShape>& shapes) {
    std::vector<Shape> found;
    for (const ChartShape& shape : shapes)
        if (const Shape* s = std::get_if<Shape>(&shape))
            found.push_back(*s);
    return found;
}

TEST(ChartShapes, FramesGridsLabelsThenTracesInChartOrder) {
    SampleTable samples;
    // One zero sample is enough for a trace. With empty rows the list would end after 140 shapes
    // and the count below would fail.
    for (SampleRow& row : samples)
        row = {0};
    const std::vector<ChartShape> shapes = chartShapes(samples);

    // Per chart a frame and 19 + 14 grid lines; then 4 labels; then 4 traces.
    ASSERT_EQ(shapes.size(), 4u * 34 + 4 + 4);
    const int order[] = {0, 1, 2, 3};
    for (int c : order) {
        // Each chart's block opens with its frame: for c = 2 that is index 68, and the grid lines
        // fill 69 to 101.
        ASSERT_TRUE(std::holds_alternative<ChartFrame>(shapes[c * 34]));
        for (int k = 1; k < 34; ++k)
            EXPECT_TRUE(std::holds_alternative<ChartSegment>(shapes[c * 34 + k]));
    }
    for (int k = 136; k < 140; ++k)
        EXPECT_TRUE(std::holds_alternative<ChartLabel>(shapes[k]));
    for (int k = 140; k < 144; ++k)
        EXPECT_TRUE(std::holds_alternative<ChartTrace>(shapes[k]));

    // Left, top, right, bottom: each frame is 200 by 150 pixels, with gaps of 30 between
    // neighbours both ways.
    EXPECT_EQ(
        shapesOf<ChartFrame>(shapes),
        (std::vector<ChartFrame>{
            {40, 30, 240, 180}, {270, 30, 470, 180}, {40, 210, 240, 360}, {270, 210, 470, 360}}));
    EXPECT_EQ(shapesOf<ChartLabel>(shapes), (std::vector<ChartLabel>{{{40, 15}, "Punkt nr 1"},
                                                                     {{270, 15}, "Punkt nr 2"},
                                                                     {{40, 195}, "Punkt nr 3"},
                                                                     {{270, 195}, "Punkt nr 4"}}));
    const std::vector<ChartTrace> traces = shapesOf<ChartTrace>(shapes);
    // A trace starts 10 pixels right of its frame's left edge and 100 below its top: 40 + 10 and
    // 30 + 100 for the first chart.
    EXPECT_EQ(traces[0].start, (ChartPoint{50, 130}));
    EXPECT_EQ(traces[1].start, (ChartPoint{280, 130}));
    EXPECT_EQ(traces[2].start, (ChartPoint{50, 310}));
    EXPECT_EQ(traces[3].start, (ChartPoint{280, 310}));
    // The start is not among the vertices: the first sample stands one pixel to its right, and a
    // zero sample lies on the baseline.
    EXPECT_EQ(traces[3].vertices, (std::vector<ChartPoint>{{281, 310}}));
}

TEST(ChartShapes, GridOfTheSecondChart) {
    // An empty table still yields the frames and grids.
    const std::vector<ChartShape> shapes = chartShapes({});
    // Index 34 is the second chart's frame, so its 19 vertical lines are 35 to 53 and its 14
    // horizontal ones 54 to 67.
    const ChartSegment firstVertical = std::get<ChartSegment>(shapes[34 + 1]);
    const ChartSegment lastVertical = std::get<ChartSegment>(shapes[34 + 19]);
    const ChartSegment firstHorizontal = std::get<ChartSegment>(shapes[34 + 20]);
    const ChartSegment lastHorizontal = std::get<ChartSegment>(shapes[34 + 33]);
    EXPECT_EQ(firstVertical, (ChartSegment{{280, 30}, {280, 180}, ChartColour::Silver}));
    EXPECT_EQ(lastVertical, (ChartSegment{{460, 30}, {460, 180}, ChartColour::Silver}));
    // Horizontal lines begin one pixel inside the frame's left edge at 270, whereas the vertical
    // ones span its full height.
    EXPECT_EQ(firstHorizontal, (ChartSegment{{271, 40}, {469, 40}, ChartColour::Silver}));
    EXPECT_EQ(lastHorizontal, (ChartSegment{{271, 170}, {469, 170}, ChartColour::Silver}));
}

struct SampleCase {
    const char* name;
    std::int32_t sample;
    int y; // in a top chart, baseline 130
};

class SampleHeight : public testing::TestWithParam<SampleCase> {};

TEST_P(SampleHeight, IsTheSampleOver50000TruncatedTowardsZero) {
    SampleTable samples;
    samples[0] = {GetParam().sample};
    const std::vector<ChartTrace> traces = shapesOf<ChartTrace>(chartShapes(samples));
    ASSERT_EQ(traces.size(), 1u);
    // The height is 130 + sample / 50000 in integer division. 2499999 / 50000 is 49, giving 179;
    // -49999 / 50000 is 0 and stays at 130, where rounding down would give 129. Heights outside
    // the frame are kept as computed, not clamped.
    EXPECT_EQ(traces[0].vertices, (std::vector<ChartPoint>{{51, GetParam().y}}));
}

INSTANTIATE_TEST_SUITE_P(
    Samples, SampleHeight,
    testing::Values(SampleCase{"BottomEdgeFrom", 2450000, 179},
                    SampleCase{"BottomEdgeTo", 2499999, 179},
                    SampleCase{"BelowFrame", 2500000, 180}, SampleCase{"TopEdge", -5000000, 30},
                    SampleCase{"BaselineLow", -49999, 130}, SampleCase{"BaselineHigh", 49999, 130},
                    SampleCase{"OnePixelUp", -50000, 129}, SampleCase{"OnePixelDown", 50000, 131},
                    SampleCase{"Lowest", std::numeric_limits<std::int32_t>::min(), 130 - 42949},
                    SampleCase{"Highest", std::numeric_limits<std::int32_t>::max(), 130 + 42949}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ChartShapes, TracesStopAtSample180OrAtTheLastStoredOne) {
    SampleTable samples;
    // Sample i lies 2 * i pixels below the baseline, so the first is at 132 and the 180th at 490.
    for (int i = 1; i <= 1001; ++i)
        samples[0].push_back(i * 100000);
    samples[2] = {-100000, 200000, 0};
    // samples[1] and samples[3] stay empty: no trace for them.
    const std::vector<ChartTrace> traces = shapesOf<ChartTrace>(chartShapes(samples));
    // The second trace belongs to samples[2], the third chart, since the empty row before it is
    // skipped.
    ASSERT_EQ(traces.size(), 2u);

    ASSERT_EQ(traces[0].vertices.size(), 180u);
    EXPECT_EQ(traces[0].vertices.front(), (ChartPoint{51, 132}));
    EXPECT_EQ(traces[0].vertices.back(), (ChartPoint{230, 130 + 360}));
    EXPECT_EQ(traces[1].start, (ChartPoint{50, 310}));
    EXPECT_EQ(traces[1].vertices, (std::vector<ChartPoint>{{51, 308}, {52, 314}, {53, 310}}));
}

struct HitCase {
    ChartPoint at;
    // Counted from 1, as in the labels; 0 means that no frame covers the pixel.
    int chart;
};

class ChartAt : public testing::TestWithParam<HitCase> {};

TEST_P(ChartAt, FindsTheChartWhoseFrameCoversThePixel) {
    EXPECT_EQ(chartAt(GetParam().at), GetParam().chart);
}

// The frames' corners (right and bottom are outside), the gaps between
// them and the labels above them.
INSTANTIATE_TEST_SUITE_P(Pixels, ChartAt,
                         testing::Values(HitCase{{40, 30}, 1}, HitCase{{239, 179}, 1},
                                         HitCase{{240, 100}, 0}, HitCase{{100, 180}, 0},
                                         HitCase{{39, 100}, 0}, HitCase{{45, 20}, 0},
                                         HitCase{{270, 30}, 2}, HitCase{{469, 179}, 2},
                                         HitCase{{470, 30}, 0}, HitCase{{40, 210}, 3},
                                         HitCase{{239, 359}, 3}, HitCase{{100, 360}, 0},
                                         HitCase{{270, 210}, 4}, HitCase{{469, 359}, 4},
                                         HitCase{{255, 200}, 0}, HitCase{{-1, -1}, 0}));

} // namespace
