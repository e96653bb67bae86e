#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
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

namespace seriesvalue_detail {

// A later sample's field of the usual 9 bytes, read 8 bytes at a time with
// no loop over them. By the rules a field without a "." or with its first
// one before byte kShortestValueText gives no sample whatever else it
// holds; blanks, an optional sign, then digits up to that "." give one.
// False for any other field, which the byte-by-byte reading takes.
inline bool nineBytes(const char* field, SeriesValue& value) noexcept {
    if constexpr (std::endian::native != std::endian::little) {
        return false;
    } else {
        constexpr std::uint64_t kOnes = 0x0101010101010101u;
        std::uint64_t w = 0;
        std::memcpy(&w, field, 8);
        // The high bit of each byte that is a "."; exact up to the lowest
        // one, which is all that is asked of it.
        const std::uint64_t t = w ^ (kOnes * '.');
        const std::uint64_t dots = (t - kOnes) & ~t & (kOnes * 0x80u);
        const unsigned dot = dots != 0 ? static_cast<unsigned>(std::countr_zero(dots)) / 8
                                       : (field[8] == '.' ? 8u : 9u);
        if (dot < kShortestValueText || dot > 8) {
            value = {};
            return true;
        }
        // The first byte that is no blank.
        const std::uint64_t blanks = w ^ (kOnes * ' ');
        const unsigned first =
            blanks != 0 ? static_cast<unsigned>(std::countr_zero(blanks)) / 8 : 8;
        unsigned digits = first;
        if (digits < dot && (field[digits] == '-' || field[digits] == '+'))
            ++digits;
        if (digits >= dot)
            return false;
        // The bytes [digits, dot) must all be 0x30 to 0x39. Adding 6 to a
        // blank or a sign before them carries into no other byte.
        const std::uint64_t upTo =
            dot == 8 ? ~std::uint64_t{0} : (std::uint64_t{1} << (8 * dot)) - 1;
        const std::uint64_t mask = upTo & ~((std::uint64_t{1} << (8 * digits)) - 1);
        constexpr std::uint64_t kHigh = kOnes * 0xF0u;
        constexpr std::uint64_t kDigit = kOnes * 0x30u;
        if ((((w & kHigh) ^ kDigit) & mask) != 0 ||
            ((((w + kOnes * 6u) & kHigh) ^ kDigit) & mask) != 0)
            return false;
        // The digits moved to the top bytes behind zeros, then summed in
        // pairs, fours and eights.
        std::uint64_t v = (w & mask & (kOnes * 0x0Fu)) << (8 * (8 - dot));
        v = (v * 10 + (v >> 8)) & 0x00FF00FF00FF00FFu;
        v = (v * 100 + (v >> 16)) & 0x0000FFFF0000FFFFu;
        v = (v * 10000 + (v >> 32)) & 0xFFFFFFFFu;
        const auto number = static_cast<std::int32_t>(v);
        value = {LineValue::Sample, digits > first && field[first] == '-' ? -number : number,
                 std::string_view(field, dot)};
        return true;
    }
}

} // namespace seriesvalue_detail

inline SeriesValue seriesValue(std::string_view field, bool firstSample) noexcept {
    if (!firstSample && field.size() == 9) {
        SeriesValue value;
        if (seriesvalue_detail::nineBytes(field.data(), value))
            return value;
    }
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
