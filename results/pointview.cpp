#include "results/pointview.h"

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

} // namespace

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
    return "zaznaczono " + std::to_string(chosen) + " punktów, pokazano pierwsze " +
           std::to_string(kMostShownTogether) + "; ";
}

std::string sampleNote(const Shown& shown) {
    std::string note = "próbki:";
    for (const ShownSeries& series : shown)
        note +=
            (&series == &shown.front() ? " " : ", ") +
            (shown.size() > 1 ? "punkt " + std::to_string(series.point) + " – " : std::string()) +
            std::to_string(series.samples.size());
    for (const ShownSeries& series : shown)
        if (const std::optional<std::string> notice =
                moduleCutNotice(series.point, series.samples.size()))
            note += "; " + *notice;
    return note;
}

std::string cursorText(const Shown& shown, double x) {
    if (!std::isfinite(x) || x < 0.5 || x >= static_cast<double>(longestRow(shown)) + 0.5)
        return {};
    const auto n = static_cast<std::size_t>(std::lround(x));
    std::string values;
    for (const ShownSeries& series : shown) {
        if (n > series.samples.size())
            continue;
        if (!values.empty())
            values += "; ";
        if (shown.size() > 1)
            values += "punkt " + std::to_string(series.point) + ": ";
        values += std::to_string(series.samples[n - 1]);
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
