#pragma once

#include "results/conversion.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

// What the point viewer shows of a SampleTable, as plain data: the rows on
// show, their common bounds, the value under the cursor, where the module's
// array ends and the CSV export. The viewer window only draws this.

// The sample axis position of the mark between sample 512 (the module's
// last array entry) and sample 513.
inline constexpr double kModuleCutAt = kLastAssignedSample + 0.5;

// The points on show, numbered 1 to 4, in the order they are listed.
using ShownPoints = std::vector<int>;

// Every point, 1 to kPointCount.
ShownPoints allPoints();

// "Punkt nr k", as the results window labels its charts.
std::string pointName(int point);

// One axis: its range and the distance between its ticks.
struct AxisRange {
    double min = 0;
    double max = 0;
    double step = 1;
    friend bool operator==(const AxisRange&, const AxisRange&) = default;
};

struct ViewBounds {
    AxisRange samples;
    AxisRange values;
    friend bool operator==(const ViewBounds&, const ViewBounds&) = default;
};

// A tick step of 1, 2 or 5 times a power of ten that cuts `span` into at
// most 10 steps; never below 1, as samples and values are whole numbers.
double tickStep(double span);

// Samples from 1 to the longest shown row (at least 1 to 2); values from
// the lowest to the highest shown sample, always including 0 so that the
// zero line is on show, widened to whole tick steps (-1 to 1 when every
// shown sample is 0 or no row holds any).
ViewBounds viewBounds(const SampleTable& samples, const ShownPoints& shown);

// True when a shown row holds more samples than the module takes, so that
// the mark after sample 512 falls inside the data.
bool showsModuleCut(const SampleTable& samples, const ShownPoints& shown);

// The text beside the mark after sample 512. Point 1 is the one that goes
// into "transit.mod", so its text says, on a second line, what does not.
std::string moduleCutLabel(const ShownPoints& shown);

// "moduł przyjmuje 512 z <samples> próbek punktu <point>" when the series
// that fills the module holds more than 512 samples; nothing otherwise.
std::optional<std::string> moduleCutNotice(int point, std::size_t samples);

// The value under the cursor at sample-axis position `x` (rounded to the
// nearest sample): "próbka n: v" for one point, "próbka n: punkt 1: v;
// punkt 3: v" for several (points without sample n are left out). Empty
// when no shown row holds sample n.
std::string cursorText(const SampleTable& samples, const ShownPoints& shown, double x);

// The shown rows as CSV: the header "probka,punkt_<k>,...", then one line
// per sample number up to the longest shown row, an empty cell where a row
// has no such sample; every line ends with LF.
std::string seriesCsv(const SampleTable& samples, const ShownPoints& shown);
