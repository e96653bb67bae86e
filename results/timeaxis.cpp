#include "results/timeaxis.h"

#include "results/atp/atpcsv.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>

namespace {

constexpr int kMostTicks = 10;
// Beyond this many digits before the decimal mark, or zeros after it, a
// number is told in exponent form.
constexpr int kLongestFixed = 15;

constexpr TimeUnit kUnits[] = {{"s", 0}, {"ms", -3}, {"\u00b5s", -6}, {"ns", -9}};

// A non-negative number as its decimal digits and a power of ten:
// digits × 10^exponent, the digits without leading zeros ("0" for zero).
struct Decimal {
    std::string digits = "0";
    int exponent = 0;
    // The number these digits were read from.
    double value = 0;
};

// The shortest decimal digits that read back as `value` (non-negative,
// finite).
Decimal decimalOf(double value) {
    char text[64];
    const auto [end, ec] =
        std::to_chars(text, text + sizeof text, value, std::chars_format::scientific);
    const std::string_view written(text,
                                   ec == std::errc() ? static_cast<std::size_t>(end - text) : 0);
    const std::size_t e = written.find('e');
    if (e == std::string_view::npos)
        return {};
    Decimal decimal;
    decimal.value = value;
    decimal.digits.clear();
    for (const char c : written.substr(0, e))
        if (c != '.')
            decimal.digits += c;
    const std::size_t point = written.find('.');
    const int fraction = point == std::string_view::npos ? 0 : static_cast<int>(e - point - 1);
    decimal.exponent = std::atoi(std::string(written.substr(e + 1)).c_str()) - fraction;
    return decimal;
}

// `digits` times `factor`, exactly: the long multiplication of two runs
// of decimal digits.
std::string times(const std::string& digits, std::uint64_t factor) {
    const std::string other = std::to_string(factor);
    std::vector<int> product(digits.size() + other.size(), 0);
    for (std::size_t i = 0; i < digits.size(); ++i)
        for (std::size_t j = 0; j < other.size(); ++j)
            product[i + j + 1] += (digits[i] - '0') * (other[j] - '0');
    for (std::size_t k = product.size() - 1; k > 0; --k) {
        product[k - 1] += product[k] / 10;
        product[k] %= 10;
    }
    std::string text;
    for (const int digit : product)
        if (!text.empty() || digit != 0)
            text += static_cast<char>('0' + digit);
    return text.empty() ? "0" : text;
}

// The time of sample n at a step of `step`'s digits: (n − 1)·step,
// multiplied out in decimal and rounded once.
double timeOf(const Decimal& step, std::uint64_t sample) {
    if (sample <= 1)
        return 0;
    const std::string text = times(step.digits, sample - 1) + "e" + std::to_string(step.exponent);
    double time = 0;
    // Past the largest double, the product of the doubles says so too.
    if (std::from_chars(text.data(), text.data() + text.size(), time).ec != std::errc())
        return static_cast<double>(sample - 1) * step.value;
    return time;
}

// The number as text: "12,5", "0,0125", "300"; in exponent form
// ("1,5e+300") where the fixed form would be long.
std::string decimalText(Decimal decimal) {
    if (decimal.digits == "0")
        return "0";
    while (decimal.digits.size() > 1 && decimal.digits.back() == '0') {
        decimal.digits.pop_back();
        ++decimal.exponent;
    }
    const int size = static_cast<int>(decimal.digits.size());
    const int whole = size + decimal.exponent;
    if (whole > kLongestFixed || whole < -kLongestFixed) {
        std::string text = decimal.digits.substr(0, 1);
        if (size > 1)
            text += "," + decimal.digits.substr(1);
        const int power = whole - 1;
        return text + (power < 0 ? "e-" : "e+") + (std::abs(power) < 10 ? "0" : "") +
               std::to_string(std::abs(power));
    }
    if (decimal.exponent >= 0)
        return decimal.digits + std::string(static_cast<std::size_t>(decimal.exponent), '0');
    if (whole <= 0)
        return "0," + std::string(static_cast<std::size_t>(-whole), '0') + decimal.digits;
    return decimal.digits.substr(0, static_cast<std::size_t>(whole)) + "," +
           decimal.digits.substr(static_cast<std::size_t>(whole));
}

} // namespace

TimeUnit timeUnitFor(double span) {
    for (const TimeUnit& unit : kUnits)
        // A view of exactly one unit, give or take the rounding of its
        // ends, is in that unit.
        if (span >= std::pow(10.0, unit.exponent) * (1 - 1e-9))
            return unit;
    return kUnits[std::size(kUnits) - 1];
}

std::string timeAxisTitle(TimeUnit unit) {
    return "czas [" + std::string(unit.symbol) + "]";
}

double sampleTime(std::uint64_t sample, double step) {
    if (!std::isfinite(step) || !(step > 0))
        return 0;
    return timeOf(decimalOf(step), sample);
}

std::string timeText(double seconds, TimeUnit unit) {
    if (!std::isfinite(seconds))
        return {};
    Decimal decimal = decimalOf(std::fabs(seconds));
    decimal.exponent -= unit.exponent;
    return (seconds < 0 ? "-" : "") + decimalText(decimal) + " " + std::string(unit.symbol);
}

TimeTicks timeTicks(double from, double to, double step) {
    TimeTicks ticks;
    const double start = (from - 1) * step;
    const double end = (to - 1) * step;
    if (!std::isfinite(start) || !std::isfinite(end) || !(end > start))
        return ticks;
    ticks.unit = timeUnitFor(end - start);
    const double scale = std::pow(10.0, ticks.unit.exponent);
    const double span = (end - start) / scale;
    // The smallest of 1, 2 and 5 times a power of ten that cuts the span
    // into at most kMostTicks steps, walked up from a decade below it.
    static constexpr int kMantissas[] = {1, 2, 5};
    int decade = static_cast<int>(std::floor(std::log10(span))) - 2;
    int mantissa = 0;
    while (mantissa == 0) {
        for (const int m : kMantissas)
            if (m * std::pow(10.0, decade) * kMostTicks >= span * (1 - 1e-12)) {
                mantissa = m;
                break;
            }
        if (mantissa == 0)
            ++decade;
    }
    const double tickStep = mantissa * std::pow(10.0, decade);
    const double first = std::ceil(start / scale / tickStep - 1e-9);
    const double last = std::floor(end / scale / tickStep + 1e-9);
    if (!(last - first <= 2 * kMostTicks) || !std::isfinite(first))
        return ticks;
    const auto positionOf = [&](double k) { return 1 + k * tickStep * scale / step; };
    ticks.before = positionOf(first - 1);
    for (double k = first; k <= last; ++k) {
        const auto index = static_cast<std::int64_t>(k);
        Decimal label;
        label.digits = std::to_string(std::llabs(index) * mantissa);
        label.exponent = decade;
        ticks.ticks.push_back(
            {std::clamp(positionOf(k), from, to), (index < 0 ? "-" : "") + decimalText(label)});
    }
    return ticks;
}

std::string timedCursorText(const Shown& shown, double x, double step, TimeUnit unit) {
    const std::string samples = cursorText(shown, x, true);
    if (samples.empty())
        return {};
    // cursorText begins with "próbka n: ", and the values follow it.
    const auto n = static_cast<std::uint64_t>(std::lround(x));
    const std::string sample = "próbka " + std::to_string(n);
    return "t = " + timeText(sampleTime(n, step), unit) + " (" + sample +
           "):" + samples.substr(sample.size() + 1);
}

std::string timedSeriesCsv(const Shown& shown, double step) {
    std::string csv = "\xEF\xBB\xBF"
                      "probka;t [s]";
    std::size_t longest = 0;
    for (const ShownSeries& series : shown) {
        csv += ";punkt_" + std::to_string(series.point);
        longest = std::max(longest, series.samples.size());
    }
    csv += "\r\n";
    const Decimal digits = decimalOf(step);
    for (std::size_t n = 1; n <= longest; ++n) {
        csv += std::to_string(n) + ";" + decimalCell(timeOf(digits, n));
        for (const ShownSeries& series : shown) {
            csv += ';';
            if (n <= series.samples.size())
                csv += std::to_string(series.samples[n - 1]);
        }
        csv += "\r\n";
    }
    return csv;
}
