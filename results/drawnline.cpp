#include "results/drawnline.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace {

std::vector<ChartValue> everySample(const SampleRow& samples) {
    std::vector<ChartValue> points;
    points.reserve(samples.size());
    for (std::size_t i = 0; i < samples.size(); ++i)
        points.push_back({static_cast<double>(i + 1), static_cast<double>(samples[i])});
    return points;
}

} // namespace

std::vector<ChartValue> drawnPoints(const SampleRow& samples, double from, double to, double left,
                                    double width) {
    if (!(std::isfinite(from) && std::isfinite(to) && to > from && std::isfinite(left) &&
          std::isfinite(width) && width >= 1))
        return everySample(samples);
    std::vector<ChartValue> points;
    if (samples.empty())
        return points;
    const auto add = [&](std::size_t i) {
        points.push_back({static_cast<double>(i + 1), static_cast<double>(samples[i])});
    };
    const auto count = static_cast<double>(samples.size());
    // A pen wider than one pixel, and its smoothed edge, paint into the
    // plot from samples just outside it: two columns more on each side.
    const double margin = kDrawnMarginColumns * (to - from) / width;
    const double low = from - margin;
    const double high = to + margin;
    // The first and last sample within [low, high].
    const double firstX = std::max(1.0, std::ceil(low));
    const double lastX = std::min(count, std::floor(high));
    if (firstX > lastX) {
        // No sample within: the one segment that may cross the plot.
        const double before = std::min(count, std::ceil(low) - 1);
        if (before >= 1)
            add(static_cast<std::size_t>(before) - 1);
        if (before < count)
            add(static_cast<std::size_t>(std::max(before, 0.0)));
        return points;
    }
    const auto first = static_cast<std::size_t>(firstX) - 1;
    const auto last = static_cast<std::size_t>(lastX) - 1;
    points.reserve(4 * (static_cast<std::size_t>(width) + 2 * kDrawnMarginColumns + 2) + 2);
    if (first > 0)
        add(first - 1);

    // As the chart maps a value to a pixel: the plot's left edge, then the
    // distance from it times pixels per unit.
    const double perPixel = width / (to - from);
    const auto columnOf = [&](std::size_t i) {
        return std::floor(left + (static_cast<double>(i + 1) - from) * perPixel);
    };
    for (std::size_t start = first; start <= last;) {
        const double column = columnOf(start);
        std::size_t end = start;
        std::size_t lowest = start;
        std::size_t highest = start;
        // Samples of one column lie side by side: it ends at the first
        // sample of a later column.
        while (end + 1 <= last && columnOf(end + 1) == column) {
            ++end;
            if (samples[end] < samples[lowest])
                lowest = end;
            if (samples[end] > samples[highest])
                highest = end;
        }
        // A column the plot covers only in part, or not at all, is painted
        // through the plot's edge: which of its samples lie how close to
        // the edge tells, so each is kept.
        const bool inside = column >= left && column + 1 <= left + width;
        if (end - start < 4 || !inside) {
            for (std::size_t i = start; i <= end; ++i)
                add(i);
        } else {
            const std::size_t kept[] = {start, std::min(lowest, highest), std::max(lowest, highest),
                                        end};
            for (std::size_t k = 0; k < 4; ++k)
                if (k == 0 || kept[k] != kept[k - 1])
                    add(kept[k]);
        }
        start = end + 1;
    }
    if (last + 1 < samples.size())
        add(last + 1);
    return points;
}
