#pragma once

#include "results/pointview.h"
#include "results/timeaxis.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

// The viewer's series of an ATP output or a COMTRADE recording beside the
// points of a results file, as plain data. Both lie on one sample axis: with
// a step, a variable's sample at time t lies at position t/step + 1, where
// the point's sample n = t/step + 1 lies too.

// One recorded variable on show: the name of its file (without the folder),
// its name and unit, the time of every sample in seconds and its values
// (NaN where the file marks one as missing).
struct ShownVariable {
    std::string file;
    std::string name;
    std::string unit;
    std::vector<double> time;
    std::vector<double> values;
    // The file stores single-precision numbers.
    bool single = false;
};
using ShownVariables = std::vector<ShownVariable>;

// The full name of a variable for the legend and the readout:
// "wynik.pl4: v:X2".
std::string variableTitle(const ShownVariable& variable);

// The sample-axis position of time `t` with `step`.
double timePosition(double t, double step);

// The step a recording's own times give when no step of the results file
// is known: the mean distance of its samples, when it is a positive finite
// number; none for fewer than two samples.
std::optional<double> ownTimeStep(const std::vector<double>& time);

// A value axis for values from `low` to `high` (either way round): widened
// to whole tick steps of 1, 2 or 5 times a power of ten (fractions too), at
// most 10 steps, always including 0; -1 to 1 when both are 0 or not finite.
AxisRange fineValueRange(double low, double high);

// A tick step of 1, 2 or 5 times a power of ten, fractions too, that cuts
// `span` into at most 10 steps; 1 for a span that is not positive or finite.
double fineTickStep(double span);

// The value range of a zoomed view of values from `low` to `high`: widened
// by a twentieth of their span on each side (of their size, else by 1, when
// the span is 0), its ticks fineTickStep apart.
AxisRange fineVisibleRange(double low, double high);

// The lowest and highest finite value of `variable` between the positions
// `from` and `to`, and of the samples next to them, so that a line running
// out of the view stays in it; none when it holds no finite value there.
std::optional<std::pair<double, double>> visibleVariableValues(const ShownVariable& variable,
                                                               double step, double from, double to);

// The points a chart draws of a line through (`positions`, `values`),
// positions ascending, for the visible range `from` to `to` across the plot
// from `left` over `width` device pixels: the last point before the range,
// the first after it, and of the points in each pixel column its first,
// lowest, highest and last, in order. Points whose value is not finite are
// left out. Every finite point for an empty range, a width below one pixel,
// a bound that is not finite or positions out of order.
std::vector<ChartValue> drawnTimedPoints(const std::vector<double>& positions,
                                         const std::vector<double>& values, double from, double to,
                                         double left, double width);

// The readout at sample-axis position `x` for one series: a point of
// `points` (`series` below points.size()) or a variable of `variables`
// after them. "t = 12,5 µs (punkt 1, próbka 126): 101 004" for a point;
// "t = 1 µs (wynik.pl4: v:X2, próbka 11): 1,5 V" for a variable, its
// sample nearest to the time of `x`. Empty where the series has no sample.
std::string mixedCursorText(const Shown& points, const ShownVariables& variables,
                            std::size_t series, double x, double step, TimeUnit unit);

// The shown points and variables as CSV, in the dialect of our CSV files
// with fractions (UTF-8 with a byte-order mark, ";" between cells, CR LF):
// the header "t [s]", "punkt_<k>" for each point, then each variable's name
// with its unit in brackets ("v:X2 [V]"; its file's name before it,
// "wynik.pl4: v:X2 [V]", where two shown variables share a name), quoted
// where it holds ";" or a quotation mark. One row a distinct time of all
// shown samples (a point's sample n at (n − 1)·step), ascending, an empty
// cell where a series has no sample at that time; a time that a series
// holds twice gets a row for each. A single-precision time counts as the
// point's sample time it is the nearest float of. Points need `step`;
// without one only the variables are written.
std::string mixedCsv(const Shown& points, const ShownVariables& variables,
                     std::optional<double> step);

// The step of one time base that the shown points and variables share, for
// a recording of them all at one sampling rate: `step` (else, for variables
// alone, the first one's own step as its digits read), when every variable's
// k-th sample (counted from 1) lies at (k − 1)·step, as the nearest float of
// that time for a single-precision file. None when they do not share one.
std::optional<double> commonTimeStep(const ShownVariables& variables, std::optional<double> step);
