#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// The rules by which the lines of one series of a results file become
// samples: one place for every reader of the file (the conversion, the
// index, the series read back through the index).

// True when `line` holds the marker text that opens a series, anywhere.
bool holdsMarker(std::string_view line) noexcept;

enum class LineValue {
    Skipped,    // a value text of 5 characters or fewer: the line gives no sample
    Sample,     // the text is an integer
    NotInteger, // the text is long enough but no integer
};

struct SeriesValue {
    LineValue kind = LineValue::Skipped;
    std::int32_t sample = 0;
    // The text that was converted (a view into the field).
    std::string_view text;
};

// What a line's value field gives: the first sample of a series takes the
// whole field, a later one the field's part before its first "." (none
// without a "."); the length test counts the blanks too.
inline SeriesValue seriesValue(std::string_view field, bool firstSample) noexcept;

// seriesValue by the rules in full, for any field.
SeriesValue seriesValueByRules(std::string_view field, bool firstSample) noexcept;

inline constexpr std::size_t kShortestValueText = 6;

inline SeriesValue seriesValue(std::string_view field, bool firstSample) noexcept {
    // The files' own case in one pass: a later sample whose field is
    // blanks, an optional sign, digits and then its first ".".
    if (!firstSample) {
        std::size_t i = 0;
        while (i < field.size() && field[i] == ' ')
            ++i;
        const std::size_t sign = i;
        if (i < field.size() && (field[i] == '-' || field[i] == '+'))
            ++i;
        const std::size_t digits = i;
        std::int32_t value = 0;
        for (; i < field.size() && field[i] >= '0' && field[i] <= '9' && i - digits < 9; ++i)
            value = value * 10 + (field[i] - '0');
        if (i < field.size() && field[i] == '.' && i > digits) {
            if (i < kShortestValueText)
                return {};
            return {LineValue::Sample, sign < digits && field[sign] == '-' ? -value : value,
                    field.substr(0, i)};
        }
    }
    return seriesValueByRules(field, firstSample);
}
