#pragma once

#include "results/chartgeometry.h"
#include "results/series.h"
#include "results/seriesindex.h"

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What the point viewer shows of the series of a results file, as plain
// data: the list of points, the series on show, their common bounds, the
// value under the cursor, where the module's array ends, the texts and the
// CSV export. The viewer window only draws this.

// The sample axis position of the mark between sample 512 (the module's
// last array entry) and sample 513.
inline constexpr double kModuleCutAt = kLastAssignedSample + 0.5;

// One series on show: its point (counted from 1) and every sample.
struct ShownSeries {
    int point = 0;
    SampleRow samples;
};
using Shown = std::vector<ShownSeries>;

// How many points one chart shows together: more are no longer told apart,
// and a choice of thousands would hold the window for as long as drawing
// them takes, with memory in proportion.
inline constexpr std::size_t kMostShownTogether = 20;
// Before the note under the chart, when more points were chosen than are
// shown: "zaznaczono 3000 punktów, pokazano pierwsze 20; "; empty otherwise.
std::string chosenNote(std::size_t chosen);

// The chart rows of a conversion as series 1 to 4.
Shown chartRows(const SampleTable& samples);

// What is shown, for the title: "Punkt nr 3", "Punkty nr 1, 2, 5".
std::string shownName(const Shown& shown);

// The cells of point k's row in the list of every point: its name, its
// samples, its lowest and highest sample (empty without samples).
std::array<std::string, 4> pointListCells(int point, const SeriesSummary& summary);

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

// Samples from 1 to the longest shown series (at least 1 to 2); values from
// the lowest to the highest shown sample, always including 0 so that the
// zero line is on show, widened to whole tick steps (-1 to 1 when every
// shown sample is 0 or no series holds any).
ViewBounds viewBounds(const Shown& shown);

// True when a shown series holds more samples than the module takes, so
// that the mark after sample 512 falls inside the data.
bool showsModuleCut(const Shown& shown);

// The text beside the mark after sample 512: what a module of a shown point
// takes and what it leaves out.
std::string moduleCutLabel();

// "moduł przyjmuje 512 z <samples> próbek punktu <point>" when the series
// holds more than 512 samples; nothing otherwise.
std::optional<std::string> moduleCutNotice(int point, std::size_t samples);

// The note under the chart: "próbki: 300" for one point, "próbki: punkt 1 –
// 1001, punkt 2 – 300" for several, then the module's cut of each shown
// series that has one.
std::string sampleNote(const Shown& shown);

// The value under the cursor at sample-axis position `x` (rounded to the
// nearest sample): "próbka n: v" for one point, "próbka n: punkt 1: v;
// punkt 3: v" for several (points without sample n are left out). Empty
// when no shown series holds sample n. With `grouped`, each value has its
// thousands set apart ("101 004").
std::string cursorText(const Shown& shown, double x, bool grouped = false);

// The shown series as CSV: the header "probka,punkt_<k>,...", then one line
// per sample number up to the longest shown series, an empty cell where a
// series has no such sample; every line ends with LF.
std::string seriesCsv(const Shown& shown);

// The polyline through `points` cut to the rectangle from `low` to `high`
// (the visible ranges of both axes): the pieces inside it, each a run of
// at least two points, a segment that crosses the edge ending or starting
// where it crosses. What a drawing without clipping (an SVG file) draws.
std::vector<std::vector<ChartValue>> clippedPolyline(const std::vector<ChartValue>& points,
                                                     ChartValue low, ChartValue high);

// A value that no module can take: the first of series `point` that is no
// integer, its line of the file (counted from 1) and its text.
struct ValueFault {
    std::uint64_t line = 0;
    std::string text;
    friend bool operator==(const ValueFault&, const ValueFault&) = default;
};

// The value that keeps series `point` (counted from 1) from its module, read
// from the series' own lines; nothing when the index does not mark the
// series as holding one. Throws "Cannot open file ..." when the file cannot
// be read again, ResultsChanged when it is no longer the file indexed.
std::optional<ValueFault> valueFault(const ResultsIndex& index, int point);

// "wartość '1600000.5' w wierszu 7 nie jest liczbą całkowitą"
std::string valueFaultText(const ValueFault& fault);

// The refusal of a module from point `point` that holds `fault`, before any
// file is asked for: "Z punktu nr 6 nie powstanie moduł: wartość
// '1600000.5' w wierszu 7 nie jest liczbą całkowitą".
std::string moduleFaultRefusal(int point, const ValueFault& fault);
// The same refusal for the reason `why`, where the value itself cannot be
// told.
std::string moduleFaultRefusal(int point, std::string_view why);

// The range of values the chart shows for the samples from `from` to `to`
// (sample-axis positions): the lowest and highest shown sample whose number
// lies in it, or next to it so that a line running out of the view stays
// in it, widened by a twentieth of their span on each side (by 1 when the
// span is 0), the step its ticks take. The whole range of `whole` when no
// shown series holds a sample there.
AxisRange visibleValues(const Shown& shown, double from, double to, const AxisRange& whole);
