/*
 * Turns sample series into what a chart needs without drawing it: axis ranges with 1-2-5 tick
 * steps, Polish captions and notes, the cursor text, CSV and clipped line pieces. Points and
 * samples are numbered from 1 while the rows behind them are indexed from 0, and the shift by one
 * is made here. Nothing is kept between calls, so the functions can be called in any order. Only
 * valueFault() touches a file: it reads one series again through FaultFinder to locate the value
 * that is no integer.
 */
#include "results/pointview.h"

#include "common/apptext.h"
#include "common/filereader.h"
#include "common/linestream.h"
#include "common/polishcount.h"
#include "results/seriesvalue.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

constexpr int kMostTicks = 10;

std::size_t longestRow(const Shown& shown) {
    std::size_t longest = 0;
    for (const ShownSeries& series : shown)
        longest = std::max(longest, series.samples.size());
    return longest;
}

// The first value of one series that is no integer, read from its marker
// line by the rules the index follows: a line's field belongs to the series
// once 5 further lines of it have come (or the text ends), and the next
// marker ends the series.
class FaultFinder final : public LineSink {
public:
    std::optional<ValueFault> found;

    void line(std::size_t index, std::string_view text) override {
        // The series' own marker comes first and its line is read on for its field; the second
        // marker belongs to the next series. A candidate still waiting at that moment had fewer
        // than 5 further lines and is dropped.
        if (holdsMarker(text) && mMarkers++ > 0) {
            mCandidate.reset();
            mDone = true;
            return;
        }
        if (mCandidate) {
            // A candidate at index 7 is confirmed by the line at index 12. Lines in between are
            // tested for a marker but not for values, as the first fault is the one wanted.
            if (index >= mCandidateIndex + 5) {
                // A moved-from optional still counts as set, so no line may follow once mDone is
                // true, or found would be overwritten. finished() tests mDone first for the same
                // reason.
                found = std::move(mCandidate);
                mDone = true;
            }
            return;
        }
        const SeriesValue value = seriesValue(valueField(text), mSamples == 0);
        if (value.kind == LineValue::Sample)
            ++mSamples;
        else if (value.kind == LineValue::NotInteger) {
            mCandidate = ValueFault{0, std::string(value.text)};
            mCandidateIndex = index;
        }
    }
    std::string_view wantedOnly() const noexcept override { return {}; }
    bool satisfied() const noexcept override { return mDone; }
    void finished() override {
        if (!mDone && mCandidate)
            found = std::move(mCandidate);
    }
    std::size_t foundIndex() const noexcept { return mCandidateIndex; }

private:
    std::optional<ValueFault> mCandidate;
    std::size_t mCandidateIndex = 0;
    std::size_t mSamples = 0;
    int mMarkers = 0;
    bool mDone = false;
};

} // namespace

std::optional<ValueFault> valueFault(const ResultsIndex& index, int point) {
    // The test for point < 1 also catches 0, which would otherwise index before the first series.
    if (point < 1 || static_cast<std::size_t>(point) > index.series.size())
        return std::nullopt;
    const SeriesSummary& summary = index.series[static_cast<std::size_t>(point - 1)];
    if (!summary.notInteger)
        return std::nullopt;
    FaultFinder finder;
    LineStream stream(finder);
    FileReader file(index.path);
    // Compared both before and after the read: offset and line number hold for the indexed file
    // alone, and a change during the read would mix two states of it.
    const auto refuseChanged = [&] {
        if (file.stamp() != index.stamp)
            throw ResultsChanged(resultsChangedError(index.path));
    };
    refuseChanged();
    file.seek(summary.offset);
    streamFile(file, stream);
    refuseChanged();
    if (finder.found)
        finder.found->line = summary.line + finder.foundIndex() + 1;
    return finder.found;
}

std::string valueFaultText(const ValueFault& fault) {
    return "wartość " + inQuotes(fault.text) + " w wierszu " + std::to_string(fault.line) +
           " nie jest liczbą całkowitą";
}

std::string moduleFaultRefusal(int point, const ValueFault& fault) {
    return moduleFaultRefusal(point, valueFaultText(fault));
}

std::string moduleFaultRefusal(int point, std::string_view why) {
    return "Z punktu nr " + std::to_string(point) + " nie powstanie moduł: " + std::string(why);
}

AxisRange visibleValues(const Shown& shown, double from, double to, const AxisRange& whole) {
    if (!std::isfinite(from) || !std::isfinite(to))
        return whole;
    // Sample n lies at n; the samples next to the view keep a line that runs
    // out of it inside the value range.
    const double first = std::max(1.0, std::floor(from));
    // A view from 2.3 to 4.6 takes samples 2 to 5: first is 2 and last is 5, so begin is 1 and end
    // is 5, one past the last index.
    const double last = std::ceil(to);
    bool any = false;
    double low = 0;
    double high = 0;
    for (const ShownSeries& series : shown) {
        // Compared as doubles before the cast, so that a series ending left of the view is left
        // out and begin stays inside the row.
        if (series.samples.empty() || first > static_cast<double>(series.samples.size()))
            continue;
        const auto begin = static_cast<std::size_t>(first) - 1;
        const auto end =
            static_cast<std::size_t>(std::min(last, static_cast<double>(series.samples.size())));
        if (end <= begin)
            continue;
        const auto [lo, hi] =
            std::minmax_element(series.samples.begin() + static_cast<std::ptrdiff_t>(begin),
                                series.samples.begin() + static_cast<std::ptrdiff_t>(end));
        // The first series sets both ends itself; comparing with the initial 0 would pull 0 into
        // the range.
        low = any ? std::min(low, static_cast<double>(*lo)) : *lo;
        high = any ? std::max(high, static_cast<double>(*hi)) : *hi;
        any = true;
    }
    if (!any)
        return whole;
    // Samples from 100 to 200 give a margin of 5, so the range is 95 to 205 and its span of 110
    // takes a step of 20. A flat line would have an empty range without the margin of 1.
    const double margin = high > low ? (high - low) / 20 : 1;
    AxisRange range{low - margin, high + margin, 1};
    range.step = tickStep(range.max - range.min);
    return range;
}

Shown chartRows(const SampleTable& samples) {
    Shown rows;
    for (std::size_t r = 0; r < samples.size(); ++r)
        rows.push_back({static_cast<int>(r + 1), samples[r]});
    return rows;
}

std::string shownName(const Shown& shown) {
    if (shown.size() == 1)
        return pointName(shown.front().point);
    std::string name = "Punkty nr ";
    for (const ShownSeries& series : shown)
        name += (&series == &shown.front() ? "" : ", ") + std::to_string(series.point);
    return name;
}

std::array<std::string, 4> pointListCells(int point, const SeriesSummary& summary) {
    if (summary.samples == 0)
        return {pointName(point), "0", "", ""};
    return {pointName(point), std::to_string(summary.samples), std::to_string(summary.lowest),
            std::to_string(summary.highest)};
}

// Returns the first step of which ten cover the span: 35 gives 5, 300 gives 50 and 511 gives 100.
// A span of 0 gives 1, where the walk starts. The span must not be NaN, as no comparison would
// then end the loop.
double tickStep(double span) {
    // Walked up through 1, 2, 5, 10, 20, ... in whole numbers, so that no
    // rounding of a logarithm can pick a step one size off.
    static constexpr double kMantissas[] = {1, 2, 5};
    for (double decade = 1;; decade *= 10)
        for (double mantissa : kMantissas)
            if (mantissa * decade * kMostTicks >= span)
                return mantissa * decade;
}

ViewBounds viewBounds(const Shown& shown) {
    ViewBounds bounds;
    bounds.samples.min = 1;
    bounds.samples.max = static_cast<double>(std::max<std::size_t>(longestRow(shown), 2));
    bounds.samples.step = tickStep(bounds.samples.max - bounds.samples.min);

    // Whole numbers up to 2^31 are exact in a double, and so are their
    // multiples of a whole step.
    double low = 0;
    double high = 0;
    // Both ends start at 0 and only move outwards, which keeps the zero line inside; low equals
    // high afterwards only when both are still 0.
    for (const ShownSeries& series : shown)
        for (std::int32_t value : series.samples) {
            low = std::min(low, static_cast<double>(value));
            high = std::max(high, static_cast<double>(value));
        }
    if (low == high) {
        low = -1;
        high = 1;
    }
    const double step = tickStep(high - low);
    // Rounding outwards puts both ends on ticks: samples from -30 to 470 take a step of 50 and
    // give -50 to 500.
    bounds.values = {std::floor(low / step) * step, std::ceil(high / step) * step, step};
    return bounds;
}

bool showsModuleCut(const Shown& shown) {
    return longestRow(shown) > static_cast<std::size_t>(kLastAssignedSample);
}

std::string moduleCutLabel() {
    return "koniec tablicy W[1.." + std::to_string(kLastAssignedSample) +
           "] modułu\ndalsze próbki nie trafiają do modułu";
}

std::optional<std::string> moduleCutNotice(int point, std::size_t samples) {
    if (samples <= static_cast<std::size_t>(kLastAssignedSample))
        return std::nullopt;
    return "moduł przyjmuje " + std::to_string(kLastAssignedSample) + " z " +
           std::to_string(samples) + " próbek punktu " + std::to_string(point);
}

std::string chosenNote(std::size_t chosen) {
    if (chosen <= kMostShownTogether)
        return {};
    return "zaznaczono " + counted(chosen, kPointNoun) + ", pokazano pierwsze " +
           std::to_string(kMostShownTogether) + "; ";
}

std::string sampleNote(const Shown& shown) {
    std::string note = "próbki:";
    for (const ShownSeries& series : shown)
        note +=
            (&series == &shown.front() ? " " : ", ") +
            (shown.size() > 1 ? "punkt " + std::to_string(series.point) + " – " : std::string()) +
            std::to_string(series.samples.size());
    // A second pass keeps the counts together ahead of the notices: 600 and 300 samples end in
    // "punkt 2 – 300; moduł przyjmuje 512 z 600 próbek punktu 1".
    for (const ShownSeries& series : shown)
        if (const std::optional<std::string> notice =
                moduleCutNotice(series.point, series.samples.size()))
            note += "; " + *notice;
    return note;
}

std::string cursorText(const Shown& shown, double x, bool grouped) {
    // The limits match std::lround, which rounds halves away from zero: with 3 samples, 0.5 still
    // gives sample 1, while 3.5 would give 4 and is turned away. So n is at least 1.
    if (!std::isfinite(x) || x < 0.5 || x >= static_cast<double>(longestRow(shown)) + 0.5)
        return {};
    const auto n = static_cast<std::size_t>(std::lround(x));
    std::string values;
    for (const ShownSeries& series : shown) {
        if (n > series.samples.size())
            continue;
        // Tested on the text, not on the place in the list, because the first series may be too
        // short for sample n and add nothing.
        if (!values.empty())
            values += "; ";
        if (shown.size() > 1)
            values += "punkt " + std::to_string(series.point) + ": ";
        const std::int32_t value = series.samples[n - 1];
        values += grouped ? ::grouped(value) : std::to_string(value);
    }
    if (values.empty())
        return {};
    return "próbka " + std::to_string(n) + ": " + values;
}

std::string seriesCsv(const Shown& shown) {
    std::string csv = "probka";
    for (const ShownSeries& series : shown)
        csv += ",punkt_" + std::to_string(series.point);
    csv += '\n';

    const std::size_t longest = longestRow(shown);
    for (std::size_t n = 0; n < longest; ++n) {
        csv += std::to_string(n + 1);
        for (const ShownSeries& series : shown) {
            // The comma is written even where a series has ended, so that later columns keep their
            // place: the series 7, 8 and 9 give "1,7,9" and then "2,8,".
            csv += ',';
            if (n < series.samples.size())
                csv += std::to_string(series.samples[n]);
        }
        csv += '\n';
    }
    return csv;
}

std::vector<std::vector<ChartValue>> clippedPolyline(const std::vector<ChartValue>& points,
                                                     ChartValue low, ChartValue high) {
    std::vector<std::vector<ChartValue>> pieces;
    std::vector<ChartValue> piece;
    const auto close = [&] {
        if (piece.size() >= 2)
            pieces.push_back(std::move(piece));
        piece.clear();
    };
    for (std::size_t i = 1; i < points.size(); ++i) {
        // Liang-Barsky: the part of the segment a + t (b - a), t in [0, 1],
        // that lies inside.
        const ChartValue a = points[i - 1];
        const ChartValue b = points[i];
        const double dx = b.x - a.x;
        const double dy = b.y - a.y;
        double enter = 0;
        double leave = 1;
        bool outside = false;
        // For each side, the points inside satisfy t * p <= q. A negative p raises enter, a
        // positive one lowers leave, and 0 means a segment parallel to the side, where the sign of
        // q decides. From (0, 0) to (10, 0), with x from 2 to 6 and y = 0 inside, enter becomes
        // 0.2 and leave 0.6, so the piece runs from (2, 0) to (6, 0).
        const auto edge = [&](double p, double q) {
            if (p == 0) {
                outside = outside || q < 0;
                return;
            }
            const double t = q / p;
            if (p < 0)
                enter = std::max(enter, t);
            else
                leave = std::min(leave, t);
        };
        edge(-dx, a.x - low.x);
        edge(dx, high.x - a.x);
        edge(-dy, a.y - low.y);
        edge(dy, high.y - a.y);
        if (outside || enter > leave) {
            close();
            continue;
        }
        const ChartValue from = enter == 0 ? a : ChartValue{a.x + enter * dx, a.y + enter * dy};
        // An uncut end is b itself, since a + 1 * (b - a) may differ from it by rounding. The next
        // segment starts at that same point, and the exact comparison below would otherwise split
        // the line.
        const ChartValue to = leave == 1 ? b : ChartValue{a.x + leave * dx, a.y + leave * dy};
        if (piece.empty() || !(piece.back() == from)) {
            close();
            piece.push_back(from);
        }
        piece.push_back(to);
        if (leave < 1)
            close();
    }
    close();
    return pieces;
}
