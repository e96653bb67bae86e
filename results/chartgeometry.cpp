/*
 * Lays out the four point charts as plain shapes and finds the chart under a pixel. One table of
 * places, kCharts, feeds both the shapes and the hit test, so a chart moved there moves in both.
 * The shapes come back in painting order, which keeps grids under labels and traces.
 */
#include "results/chartgeometry.h"

#include <algorithm>
#include <array>

namespace {

struct ChartPlace {
    ChartPoint label;
    ChartFrame frame;
    ChartPoint traceStart;
};

constexpr int kGridStep = 10;
// Follows from the frame size: 200 / 10 - 1 = 19 lines across and 150 / 10 - 1 = 14 down. A
// resized frame needs new counts.
constexpr int kVerticalGridLines = 19;
constexpr int kHorizontalGridLines = 14;

// Each trace starts 10 right of and 100 below its frame's corner, so a zero sample lies on the
// tenth horizontal grid line.
const std::array<ChartPlace, kPointCount> kCharts{{
    {{40, 15}, {40, 30, 240, 180}, {50, 130}},
    {{270, 15}, {270, 30, 470, 180}, {280, 130}},
    {{40, 195}, {40, 210, 240, 360}, {50, 310}},
    {{270, 195}, {270, 210, 470, 360}, {280, 310}},
}};

} // namespace

std::vector<ChartShape> chartShapes(const SampleTable& samples) {
    std::vector<ChartShape> shapes;
    for (const ChartPlace& chart : kCharts) {
        const ChartFrame& f = chart.frame;
        shapes.emplace_back(f);
        for (int i = 1; i <= kVerticalGridLines; ++i)
            shapes.emplace_back(
                ChartSegment{{f.left + kGridStep * i, f.top}, {f.left + kGridStep * i, f.bottom}});
        for (int i = 1; i <= kHorizontalGridLines; ++i)
            shapes.emplace_back(ChartSegment{{f.left + 1, f.top + kGridStep * i},
                                             {f.right - 1, f.top + kGridStep * i}});
    }
    for (std::size_t c = 0; c < kCharts.size(); ++c)
        shapes.emplace_back(ChartLabel{kCharts[c].label, pointName(static_cast<int>(c) + 1)});
    for (std::size_t c = 0; c < kCharts.size(); ++c) {
        const SampleRow& row = samples[c];
        if (row.empty())
            continue;
        const ChartPoint start = kCharts[c].traceStart;
        ChartTrace trace{start, {}, ChartColour::Red, kCharts[c].frame};
        const int drawn = std::min(static_cast<int>(row.size()), kChartSamples);
        trace.vertices.reserve(static_cast<std::size_t>(drawn));
        // The y axis points down, so a positive sample lies below the start: in the first chart
        // 100000 as sample 1 gives (51, 132).
        for (int i = 1; i <= drawn; ++i)
            trace.vertices.push_back({start.x + i, start.y + row[static_cast<std::size_t>(i - 1)] /
                                                                 kSampleUnitsPerPixel});
        shapes.emplace_back(std::move(trace));
    }
    return shapes;
}

int chartAt(ChartPoint at) noexcept {
    for (std::size_t c = 0; c < kCharts.size(); ++c) {
        const ChartFrame& f = kCharts[c].frame;
        // Right and bottom are exclusive: (239, 179) is in chart 1, (240, 179) in the gap, which
        // gives 0.
        if (at.x >= f.left && at.x < f.right && at.y >= f.top && at.y < f.bottom)
            return static_cast<int>(c + 1);
    }
    return 0;
}

std::string pointName(int point) {
    return "Punkt nr " + std::to_string(point);
}
