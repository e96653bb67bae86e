#include "results/pointview.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

constexpr int kMostTicks = 10;

std::size_t longestRow(const SampleTable& samples, const ShownPoints& shown) {
    std::size_t longest = 0;
    for (int point : shown)
        longest = std::max(longest, samples[static_cast<std::size_t>(point - 1)].size());
    return longest;
}

const SampleRow& rowOf(const SampleTable& samples, int point) {
    return samples[static_cast<std::size_t>(point - 1)];
}

} // namespace

ShownPoints allPoints() {
    ShownPoints points;
    for (int point = 1; point <= kPointCount; ++point)
        points.push_back(point);
    return points;
}

std::string pointName(int point) {
    return "Punkt nr " + std::to_string(point);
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

ViewBounds viewBounds(const SampleTable& samples, const ShownPoints& shown) {
    ViewBounds bounds;
    bounds.samples.min = 1;
    bounds.samples.max = static_cast<double>(std::max<std::size_t>(longestRow(samples, shown), 2));
    bounds.samples.step = tickStep(bounds.samples.max - bounds.samples.min);

    // Whole numbers up to 2^31 are exact in a double, and so are their
    // multiples of a whole step.
    double low = 0;
    double high = 0;
    for (int point : shown)
        for (std::int32_t value : rowOf(samples, point)) {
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

bool showsModuleCut(const SampleTable& samples, const ShownPoints& shown) {
    return longestRow(samples, shown) > static_cast<std::size_t>(kLastAssignedSample);
}

std::string moduleCutLabel(const ShownPoints& shown) {
    const std::string label = "koniec tablicy W[1.." + std::to_string(kLastAssignedSample) + "]";
    if (std::find(shown.begin(), shown.end(), 1) == shown.end())
        return label + " modułu";
    return label + " w transit.mod\ndalsze próbki punktu 1 nie trafiają do modułu";
}

std::optional<std::string> moduleCutNotice(int point, std::size_t samples) {
    if (samples <= static_cast<std::size_t>(kLastAssignedSample))
        return std::nullopt;
    return "moduł przyjmuje " + std::to_string(kLastAssignedSample) + " z " +
           std::to_string(samples) + " próbek punktu " + std::to_string(point);
}

std::string cursorText(const SampleTable& samples, const ShownPoints& shown, double x) {
    if (!std::isfinite(x) || x < 0.5 || x >= kMaxSamples + 0.5)
        return {};
    const auto n = static_cast<std::size_t>(std::lround(x));
    std::string values;
    for (int point : shown) {
        const SampleRow& row = rowOf(samples, point);
        if (n > row.size())
            continue;
        if (!values.empty())
            values += "; ";
        if (shown.size() > 1)
            values += "punkt " + std::to_string(point) + ": ";
        values += std::to_string(row[n - 1]);
    }
    if (values.empty())
        return {};
    return "próbka " + std::to_string(n) + ": " + values;
}

std::string seriesCsv(const SampleTable& samples, const ShownPoints& shown) {
    std::string csv = "probka";
    for (int point : shown)
        csv += ",punkt_" + std::to_string(point);
    csv += '\n';

    const std::size_t longest = longestRow(samples, shown);
    for (std::size_t n = 0; n < longest; ++n) {
        csv += std::to_string(n + 1);
        for (int point : shown) {
            const SampleRow& row = rowOf(samples, point);
            csv += ',';
            if (n < row.size())
                csv += std::to_string(row[n]);
        }
        csv += '\n';
    }
    return csv;
}
