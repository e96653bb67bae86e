#pragma once

#include <array>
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

// A series runs through the line 6 before the next marker line, so a line's
// value field is held until 5 further lines of the series have come: only
// then is it sure to belong to it. A marker drops what is held; the end of
// the text hands it all on.
class HeldFields {
public:
    // Holds `field` (up to 9 bytes). When 5 fields are held already, the
    // oldest goes to `take` first.
    template <class Take> void push(std::string_view field, Take&& take) {
        if (mCount == kHeld) {
            take(mHeld[mFirst].view());
            mFirst = next(mFirst);
            --mCount;
        }
        const std::size_t free = mFirst + mCount;
        Field& held = mHeld[free < kHeld ? free : free - kHeld];
        held.size = field.size() < held.bytes.size() ? field.size() : held.bytes.size();
        // A whole field is the usual case: a copy of known length.
        if (held.size == held.bytes.size())
            std::memcpy(held.bytes.data(), field.data(), held.bytes.size());
        else if (held.size > 0)
            std::memcpy(held.bytes.data(), field.data(), held.size);
        ++mCount;
    }
    // Hands every held field to `take`, oldest first.
    template <class Take> void flush(Take&& take) {
        for (; mCount > 0; --mCount) {
            take(mHeld[mFirst].view());
            mFirst = next(mFirst);
        }
        mFirst = 0;
    }
    void drop() noexcept {
        mFirst = 0;
        mCount = 0;
    }

private:
    static constexpr std::size_t kHeld = 5;
    static std::size_t next(std::size_t slot) noexcept { return slot + 1 == kHeld ? 0 : slot + 1; }
    struct Field {
        std::array<char, 9> bytes{};
        std::size_t size = 0;
        std::string_view view() const noexcept { return {bytes.data(), size}; }
    };
    std::array<Field, kHeld> mHeld;
    std::size_t mFirst = 0;
    std::size_t mCount = 0;
};
