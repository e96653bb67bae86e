/*
 * Places recorded variables and result points on one sample axis and turns them into axis ranges,
 * thinned polylines, a cursor readout and CSV text. The functions share no state: each works from
 * its arguments, and timePosition with its inverse, (x - 1) * step, ties seconds to axis
 * positions. The lookups by time or position use binary search and so need ascending input;
 * drawnTimedPoints checks this itself. Times from single-precision files are matched as floats and
 * shown through their shortest digits, which lets them meet the double times of the points in
 * mixedCsv and commonTimeStep.
 */
#include "results/mixedview.h"

#include "common/polishcount.h"
#include "results/atp/atpcsv.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>

namespace {

constexpr int kMostSteps = 10;

// The index of the time nearest to `t` among the first `count` (at least
// one) of ascending `time`.
std::size_t nearestSample(const std::vector<double>& time, std::size_t count, double t) {
    const auto end = time.begin() + static_cast<std::ptrdiff_t>(count);
    // Finds the first time not below `t`, so the nearest sample is this one or the one before it.
    // The two returns below keep either neighbour from being read outside the range.
    const auto after = std::lower_bound(time.begin(), end, t);
    if (after == time.begin())
        return 0;
    if (after == end)
        return count - 1;
    const auto before = after - 1;
    // A tie goes to the earlier sample: with times 0 and 1, t = 0.5 gives index 0.
    return static_cast<std::size_t>((t - *before <= *after - t ? before : after) - time.begin());
}

// The sample number (counted from 1) of the point whose time a time of a
// variable stands for: the same double, or for a single-precision file the
// same float. None when it is no sample time of the points.
std::optional<std::uint64_t> pointSampleAt(double t, bool single, double step) {
    // Written as a negated comparison so that NaN is refused along with negative times.
    if (!(t >= 0) || !std::isfinite(t))
        return std::nullopt;
    // Rounding only proposes a sample; the comparison with its computed time below decides. With
    // step 0.5, t = 1.5 proposes sample 4, while t = 1.6 proposes 4 as well and is then turned
    // down.
    const double n = std::round(t / step) + 1;
    // Refuses NaN and infinity from a zero step, and keeps `n` where a double still holds every
    // whole number exactly, so the cast is well defined.
    if (!(n >= 1) || n > 9e15)
        return std::nullopt;
    const auto sample = static_cast<std::uint64_t>(n);
    const double own = sampleTime(sample, step);
    if (own == t || (single && static_cast<float>(own) == static_cast<float>(t)))
        return sample;
    return std::nullopt;
}

// A time read from a single-precision file as the number its shortest
// digits name: 1e-07, not the float's 1.0000000116860974e-07.
double asWritten(double t, bool single) {
    if (!single || !std::isfinite(t))
        return t;
    char text[64];
    // The float overload gives the fewest digits that lead back to the same float; parsing them as
    // a double then drops the float's rounding tail.
    const auto [end, ec] = std::to_chars(text, text + sizeof text, static_cast<float>(t));
    if (ec != std::errc())
        return t;
    // Starts as `t` because from_chars leaves its target untouched when it fails.
    double read = t;
    std::from_chars(text, end, read);
    return read;
}

} // namespace

std::string variableTitle(const ShownVariable& variable) {
    return variable.file + ": " + variable.name;
}

double timePosition(double t, double step) {
    // Time 0 is position 1, as samples are counted from 1. Code that goes back from a position to
    // a time must subtract that 1 before multiplying by the step.
    return t / step + 1;
}

std::optional<double> ownTimeStep(const std::vector<double>& time) {
    if (time.size() < 2)
        return std::nullopt;
    // n samples have n - 1 gaps: five samples from 0 to 0.004 give 0.001. Even spacing is not
    // checked here; commonTimeStep compares each sample.
    const double step = (time.back() - time.front()) / static_cast<double>(time.size() - 1);
    if (!(step > 0) || !std::isfinite(step))
        return std::nullopt;
    return step;
}

double fineTickStep(double span) {
    if (!(span > 0) || !std::isfinite(span))
        return 1;
    // The power of ten at or below a tenth of the span, where the search starts. A span of 37
    // gives 3.7 and so power 1; steps 1 and 2 cut it into 37 and 18.5 parts, and 5 is taken with
    // 7.4.
    const double power = std::pow(10.0, std::floor(std::log10(span / kMostSteps)));
    for (const double factor : {1.0, 2.0, 5.0, 10.0})
        if (span / (factor * power) <= kMostSteps + 1e-9)
            return factor * power;
    return 10 * power;
}

AxisRange fineVisibleRange(double low, double high) {
    if (low > high)
        std::swap(low, high);
    if (!std::isfinite(low) || !std::isfinite(high))
        return {-1, 1, 1};
    // Values from 100 to 140 get a margin of 2, so the axis runs from 98 to 142 with ticks 5
    // apart. The ends are not rounded to whole ticks, unlike in fineValueRange.
    double margin = (high - low) / 20;
    // Equal values leave no span to widen: 40 alone gives 38 to 42, and 0 alone gives -1 to 1.
    if (!(margin > 0))
        margin = low != 0 ? std::abs(low) / 20 : 1;
    return {low - margin, high + margin, fineTickStep(high - low + 2 * margin)};
}

AxisRange fineValueRange(double low, double high) {
    if (low > high)
        std::swap(low, high);
    if (!std::isfinite(low) || !std::isfinite(high))
        return {-1, 1, 1};
    low = std::min(low, 0.0);
    high = std::max(high, 0.0);
    const double span = high - low;
    // The span can overflow to infinity even though both ends are finite.
    if (span <= 0 || !std::isfinite(span))
        return {-1, 1, 1};
    // The smallest 1-2-5 step that cuts the span into at most kMostSteps.
    double power = std::pow(10.0, std::floor(std::log10(span / kMostSteps)));
    // Rounding both ends outwards can add steps, so the count is taken after rounding and a larger
    // step tried if needed. For -1 to 99, step 10 gives -10 to 100, eleven steps; step 20 gives
    // -20 to 100, six steps, and is returned.
    for (int tries = 0; tries < 8; ++tries) {
        for (const double factor : {1.0, 2.0, 5.0}) {
            const double step = factor * power;
            const double from = std::floor(low / step) * step;
            const double to = std::ceil(high / step) * step;
            if ((to - from) / step <= kMostSteps + 1e-9)
                return {from, to, step};
        }
        power *= 10;
    }
    return {low, high, span};
}

std::optional<std::pair<double, double>>
visibleVariableValues(const ShownVariable& variable, double step, double from, double to) {
    const std::vector<double>& time = variable.time;
    // The shorter of the two lists bounds the loop, so a time without a value, or the reverse, is
    // never read.
    const std::size_t count = std::min(time.size(), variable.values.size());
    // The first sample at or after the view, and the one before it.
    const auto at = std::lower_bound(
        time.begin(), time.begin() + static_cast<std::ptrdiff_t>(count), (from - 1) * step);
    const auto first = static_cast<std::size_t>(at - time.begin());
    const std::size_t begin = first == 0 ? 0 : first - 1;
    std::optional<std::pair<double, double>> span;
    for (std::size_t i = begin; i < count; ++i) {
        const double value = variable.values[i];
        // Noted before the value is used but acted on after it, so the first sample beyond the
        // view still counts. With step 1 and times 0, 1, 2 and so on, a view from 3.5 to 5.5 takes
        // positions 3 to 6. A missing value there still ends the loop.
        const bool past = timePosition(time[i], step) > to;
        if (std::isfinite(value)) {
            if (!span)
                span = std::pair{value, value};
            span->first = std::min(span->first, value);
            span->second = std::max(span->second, value);
        }
        if (past)
            break;
    }
    return span;
}

std::vector<ChartValue> drawnTimedPoints(const std::vector<double>& positions,
                                         const std::vector<double>& values, double from, double to,
                                         double left, double width) {
    const std::size_t count = std::min(positions.size(), values.size());
    std::vector<ChartValue> drawn;
    const auto add = [&](std::size_t i) {
        if (std::isfinite(values[i]) && std::isfinite(positions[i]))
            drawn.push_back({positions[i], values[i]});
    };
    // The negated comparisons also send NaN here. The order check reads the positions on each
    // call, because the binary searches and the grouping by column below rely on it.
    const bool whole = !(to > from) || !(width >= 1) || !std::isfinite(from) ||
                       !std::isfinite(to) || !std::isfinite(left) ||
                       !std::is_sorted(positions.begin(), positions.begin() + count);
    if (whole) {
        for (std::size_t i = 0; i < count; ++i)
            add(i);
        return drawn;
    }
    const auto begin = positions.begin();
    std::size_t low =
        static_cast<std::size_t>(std::lower_bound(begin, begin + count, from) - begin);
    std::size_t high = static_cast<std::size_t>(std::upper_bound(begin, begin + count, to) - begin);
    // The finite point before the range and the one after it.
    while (low > 0) {
        // Missing values are stepped over, so the line enters the view from a real point; if there
        // is none, `low` ends at 0 and the main loop skips the gaps.
        --low;
        if (std::isfinite(values[low]))
            break;
    }
    while (high < count && !std::isfinite(values[high]))
        ++high;
    // `high` is exclusive, so it moves once more to take in the finite point just found.
    if (high < count)
        ++high;
    const double perPosition = width / (to - from);
    std::optional<double> column;
    std::size_t first = 0, lowest = 0, highest = 0, last = 0;
    // Adds the four chosen points of the finished column. Sorting the indices restores sample
    // order and puts repeats side by side: first 4, lowest 9, highest 6 and last 9 become 4, 6, 9.
    const auto flush = [&] {
        if (!column)
            return;
        std::size_t kept[] = {first, lowest, highest, last};
        std::sort(std::begin(kept), std::end(kept));
        for (std::size_t k = 0; k < 4; ++k)
            if (k == 0 || kept[k] != kept[k - 1])
                add(kept[k]);
    };
    for (std::size_t i = low; i < high; ++i) {
        if (!std::isfinite(values[i]))
            continue;
        // The points outside the range are grouped like the others and still survive: the one
        // before it is the first of its column, the one after it the last of its own. The column
        // stays a double, so a far-off point needs no cast to an integer.
        const double here = std::floor(left + (positions[i] - from) * perPosition);
        // Positions ascend, so a column once left does not come back and can be flushed at once.
        if (!column || here != *column) {
            flush();
            column = here;
            first = lowest = highest = i;
        }
        // Strict comparisons here and below keep the earliest of equal values.
        if (values[i] < values[lowest])
            lowest = i;
        if (values[i] > values[highest])
            highest = i;
        last = i;
    }
    // No later point closes the last column, so it is flushed here.
    flush();
    return drawn;
}

std::string mixedCursorText(const Shown& points, const ShownVariables& variables,
                            std::size_t series, double x, double step, TimeUnit unit) {
    if (!std::isfinite(x))
        return {};
    if (series < points.size()) {
        const ShownSeries& point = points[series];
        const double n = std::round(x);
        // Also guards the cast and the index `sample - 1` below.
        if (n < 1 || n > static_cast<double>(point.samples.size()))
            return {};
        const auto sample = static_cast<std::uint64_t>(n);
        return "t = " + timeText(sampleTime(sample, step), unit) + " (punkt " +
               std::to_string(point.point) + ", próbka " + std::to_string(sample) +
               "): " + grouped(point.samples[sample - 1]);
    }
    // The subtraction cannot wrap: a `series` below points.size() has already returned.
    if (series - points.size() >= variables.size())
        return {};
    const ShownVariable& variable = variables[series - points.size()];
    const std::size_t count = std::min(variable.time.size(), variable.values.size());
    if (count == 0)
        return {};
    const std::vector<double>& times = variable.time;
    const std::size_t k = nearestSample(times, count, (x - 1) * step);
    // Beyond the recording's first or last sample by more than a sample's
    // width, the cursor is off it.
    const double at = timePosition(times[k], step);
    // Both sides are in axis positions: half a position plus the recording's mean spacing. A
    // variable sampled every 4 positions is still read up to 4.5 positions past its end; a lone
    // sample only within 0.5.
    if (std::abs(at - x) > 0.5 + (count > 1 ? std::abs(timePosition(times[count - 1], step) -
                                                       timePosition(times[0], step)) /
                                                  static_cast<double>(count - 1)
                                            : 0.0))
        return {};
    const double value = variable.values[k];
    std::string told = std::isfinite(value) ? decimalCell(value, variable.single) : "brak";
    if (std::isfinite(value) && !variable.unit.empty())
        told += " " + variable.unit;
    return "t = " + timeText(asWritten(times[k], variable.single), unit) + " (" +
           variableTitle(variable) + ", próbka " + std::to_string(k + 1) + "): " + told;
}

std::string mixedCsv(const Shown& points, const ShownVariables& variables,
                     std::optional<double> step) {
    // Point samples get their times from the step alone, so without one they have no columns and
    // the variables start at column 0.
    const std::size_t pointColumns = step ? points.size() : 0;
    std::string csv = "\xEF\xBB\xBF"
                      "t [s]";
    for (std::size_t p = 0; p < pointColumns; ++p)
        csv += ";punkt_" + std::to_string(points[p].point);
    for (const ShownVariable& variable : variables) {
        // The count includes the variable itself, hence more than 1.
        const bool shared =
            std::count_if(variables.begin(), variables.end(), [&](const ShownVariable& other) {
                return other.name == variable.name;
            }) > 1;
        std::string name = shared ? variableTitle(variable) : variable.name;
        if (!variable.unit.empty())
            name += " [" + variable.unit + "]";
        csv += ";" + headerCell(name);
    }
    csv += "\r\n";

    // Every sample: its time, its column, its place in the series, and the
    // time's cell.
    struct Entry {
        double time;
        std::size_t column;
        std::size_t sample;
        bool single;
    };
    std::vector<Entry> entries;
    for (std::size_t p = 0; p < pointColumns; ++p)
        for (std::size_t n = 0; n < points[p].samples.size(); ++n)
            entries.push_back({sampleTime(n + 1, *step), p, n, false});
    for (std::size_t v = 0; v < variables.size(); ++v) {
        const ShownVariable& variable = variables[v];
        const std::size_t count = std::min(variable.time.size(), variable.values.size());
        for (std::size_t k = 0; k < count; ++k) {
            double t = variable.time[k];
            bool single = variable.single;
            // The point's sample time this time stands for, where it is one.
            if (step && pointColumns > 0)
                if (const auto n = pointSampleAt(t, variable.single, *step)) {
                    t = sampleTime(*n, *step);
                    single = false;
                }
            entries.push_back({t, pointColumns + v, k, single});
        }
    }
    // Stability keeps entries of equal time in the order they were added, by column and then by
    // sample, so repeated times of one series stay in sequence.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Entry& a, const Entry& b) { return a.time < b.time; });

    const std::size_t columns = pointColumns + variables.size();
    // One slot a column, pointing into `entries`, which must not grow or be reordered from here
    // on.
    std::vector<const Entry*> row(columns, nullptr);
    const auto cell = [&](const Entry& entry) {
        if (entry.column < pointColumns)
            return std::to_string(points[entry.column].samples[entry.sample]);
        const ShownVariable& variable = variables[entry.column - pointColumns];
        return decimalCell(variable.values[entry.sample], variable.single);
    };
    const auto writeRow = [&] {
        const Entry* any = nullptr;
        // The entries of a row share one time, so the choice affects only how it is written: a
        // double-precision entry is preferred to a single-precision one.
        for (const Entry* entry : row)
            if (entry && (!any || !entry->single))
                any = entry;
        // The first call comes before any entry has been placed and writes nothing.
        if (!any)
            return;
        csv += decimalCell(any->time, any->single);
        for (const Entry*& entry : row) {
            csv += ';';
            if (entry)
                csv += cell(*entry);
            // `entry` is a reference to the slot, so this empties the row for the next time.
            entry = nullptr;
        }
        csv += "\r\n";
    };
    std::optional<double> rowTime;
    for (const Entry& entry : entries) {
        // A new time starts a row, and so does a column already filled. If A has times 0, 1, 1 and
        // B has time 1, the rows are 0 with A, 1 with A's second sample, and 1 with A's third and
        // B's. The empty `rowTime` differs from the first entry's time.
        if (rowTime != entry.time || row[entry.column]) {
            writeRow();
            rowTime = entry.time;
        }
        row[entry.column] = &entry;
    }
    // The loop writes a row only when the next one starts, so the last is still waiting.
    writeRow();
    return csv;
}

std::optional<double> commonTimeStep(const ShownVariables& variables, std::optional<double> step) {
    // A given step wins. Otherwise the first variable's mean step is the candidate, trimmed to its
    // float's digits for a single-precision file, and the loop below tests it against the
    // variables, the first included.
    if (!step && !variables.empty())
        if (const std::optional<double> own = ownTimeStep(variables.front().time))
            step = asWritten(*own, variables.front().single);
    if (!step)
        return std::nullopt;
    for (const ShownVariable& variable : variables)
        for (std::size_t k = 0; k < variable.time.size(); ++k) {
            const double t = variable.time[k];
            const double own = sampleTime(k + 1, *step);
            // Double times must match exactly, and one mismatch in one variable is enough for
            // none. A variable without samples passes.
            if (t != own && !(variable.single && static_cast<float>(t) == static_cast<float>(own)))
                return std::nullopt;
        }
    return step;
}
