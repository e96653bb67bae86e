#pragma once

#include "results/pointview.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The time axis of the point viewer, as plain data: sample n of a series
// lies at t = (n − 1)·step, and so does every sample-axis position, the
// mark after sample 512 (at 512.5) included. The times are told in a unit
// that fits the view, with the Polish decimal comma.

// A unit of time: its symbol and its power of ten in seconds.
struct TimeUnit {
    std::string_view symbol;
    int exponent = 0;
    friend bool operator==(const TimeUnit&, const TimeUnit&) = default;
};

// The unit of a view `span` seconds wide: the largest of s, ms, µs and ns
// in which the span is at least 1 (ns for a narrower view, s for a wider
// one).
TimeUnit timeUnitFor(double span);

// The axis title: "czas [µs]".
std::string timeAxisTitle(TimeUnit unit);

// The time of sample n (counted from 1): (n − 1)·step worked out on the
// step's shortest decimal digits and rounded once, so that sample 126 at
// 1e-7 is 1.25e-05 exactly as that number reads, not the product of two
// rounded doubles.
double sampleTime(std::uint64_t sample, double step);

// `seconds` in `unit`, every digit of its shortest decimal form kept and
// none added, with "," as the decimal mark: "12,5 µs", "0 µs"; very large
// or very small numbers in the unit in exponent form ("1,5e+300 s").
std::string timeText(double seconds, TimeUnit unit);

// One tick of the time axis: its sample-axis position and its label.
struct TimeTick {
    double position = 0;
    std::string label;
    friend bool operator==(const TimeTick&, const TimeTick&) = default;
};

// The ticks of the time axis over the sample-axis positions `from` to `to`:
// the unit for the times they span, a tick step of 1, 2 or 5 times a power
// of ten of that unit that cuts the view into at most 10 steps, every tick
// in the view at a whole multiple of it (labels without the unit: "12,5"),
// and `before`, the position of the tick before the first. No ticks for a
// view that is empty or not finite.
struct TimeTicks {
    TimeUnit unit;
    double before = 0;
    std::vector<TimeTick> ticks;
};
TimeTicks timeTicks(double from, double to, double step);

// The readout at sample-axis position `x` with a time axis in `unit`:
// "t = 12,5 µs (próbka 126): 101 004", the values as cursorText gives them
// with their thousands set apart ("…: punkt 1: 5; punkt 3: -2 500" for
// several). Empty where cursorText is.
std::string timedCursorText(const Shown& shown, double x, double step, TimeUnit unit);

// The shown series as CSV with their times, in the dialect of our CSV files
// with fractions (UTF-8 with a byte-order mark, ";" between cells, CR LF
// after every row, decimalCell): the header "probka;t [s];punkt_<k>;…",
// then one row per sample number up to the longest shown series, its time
// in seconds (sampleTime), an empty cell where a series has no such
// sample.
std::string timedSeriesCsv(const Shown& shown, double step);
