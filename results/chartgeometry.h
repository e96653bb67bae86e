#pragma once

#include "results/series.h"

#include <string>
#include <variant>
#include <vector>

// The four point charts of the results window as plain shapes, in client
// pixels (origin top left, y down), in the order they are painted.

enum class ChartColour { Black, White, Silver, Red, ButtonFace, WindowText };

struct ChartPoint {
    int x = 0;
    int y = 0;
    friend bool operator==(const ChartPoint&, const ChartPoint&) = default;
};

// Covers x from left to right - 1 and y from top to bottom - 1: a 1-pixel
// outline, the inside filled.
struct ChartFrame {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    ChartColour outline = ChartColour::Black;
    ChartColour fill = ChartColour::White;
    friend bool operator==(const ChartFrame&, const ChartFrame&) = default;
};

// A 1-pixel line whose end point is not painted.
struct ChartSegment {
    ChartPoint from;
    ChartPoint to;
    ChartColour colour = ChartColour::Silver;
    friend bool operator==(const ChartSegment&, const ChartSegment&) = default;
};

// Text in the window font with its top-left corner at `topLeft`, on an
// opaque background.
struct ChartLabel {
    ChartPoint topLeft;
    std::string text;
    ChartColour colour = ChartColour::WindowText;
    ChartColour background = ChartColour::ButtonFace;
    friend bool operator==(const ChartLabel&, const ChartLabel&) = default;
};

// A polyline from `start` through `vertices`: each segment continues where
// the one before ended, and only the last vertex is left unpainted. Only
// the pixels within `clip` (its chart's frame, x from left to right - 1, y
// from top to bottom - 1) are painted: a value far out of range stays in
// its own chart.
struct ChartTrace {
    ChartPoint start;
    std::vector<ChartPoint> vertices;
    ChartColour colour = ChartColour::Red;
    ChartFrame clip;
    friend bool operator==(const ChartTrace&, const ChartTrace&) = default;
};

using ChartShape = std::variant<ChartFrame, ChartSegment, ChartLabel, ChartTrace>;

// "Punkt nr k": the name of point k wherever it is shown.
std::string pointName(int point);

inline constexpr int kChartSamples = 180;
inline constexpr int kSampleUnitsPerPixel = 50000;

// For each chart 1 to 4: its frame, then its 19 vertical and 14 horizontal
// grid lines; then the four labels "Punkt nr 1" ... "Punkt nr 4"; then one
// trace per chart through the first 180 stored samples of its row (sample i
// at x0 + i, y0 + sample / 50000 truncated towards zero). A row with fewer
// samples ends its trace after its last one; an empty row has no trace.
std::vector<ChartShape> chartShapes(const SampleTable& samples);

// The chart (1 to 4) whose frame covers client pixel `at`, 0 for none.
int chartAt(ChartPoint at) noexcept;
