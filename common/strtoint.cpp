/*
 * Turns a whole text into a signed 32-bit number in one pass from left to right: blanks, sign,
 * prefix, then digits up to the very end. The non-throwing parser does all the work and reports
 * failure as an empty optional; the throwing variant wraps it and raises a UserError that quotes
 * the text. No state is kept between calls.
 */
#include "common/strtoint.h"

#include "common/apptext.h"
#include "common/usererror.h"

#include <string>

namespace {

int hexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

std::optional<std::int32_t> tryStrToInt(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }

    bool hex = false;
    if (i < text.size() && (text[i] == '$' || text[i] == 'x' || text[i] == 'X')) {
        hex = true;
        ++i;
    } else if (i + 1 < text.size() && text[i] == '0' &&
               (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        hex = true;
        i += 2;
    }
    if (i == text.size())
        return std::nullopt; // empty, all blanks, or a sign or prefix without digits

    if (hex) {
        std::uint32_t value = 0;
        int significant = 0;
        for (; i < text.size(); ++i) {
            const int digit = hexDigit(text[i]);
            if (digit < 0)
                return std::nullopt;
            // Leading zeros don't count: "$0000000001" gives 1, while "$100000000" has nine
            // significant digits and fails before the shift could drop its top bit.
            if (significant > 0 || digit != 0)
                ++significant;
            if (significant > 8)
                return std::nullopt;
            value = (value << 4) | static_cast<std::uint32_t>(digit);
        }
        // Unsigned negation wraps, so "-$1" becomes 0xFFFFFFFF, which is -1.
        if (negative)
            value = 0u - value;
        return static_cast<std::int32_t>(value);
    }

    // Magnitude up to 2^31 for "-2147483648"; one more digit always fails.
    const std::int64_t limit = negative ? 2147483648LL : 2147483647LL;
    std::int64_t value = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
        // Checking after each digit keeps the 64-bit value from overflowing, however long the text
        // is.
        if (value > limit)
            return std::nullopt;
    }
    // Negated while still 64 bits wide, since 2147483648 does not fit in 32.
    return static_cast<std::int32_t>(negative ? -value : value);
}

std::int32_t strToInt(std::string_view text) {
    if (const auto value = tryStrToInt(text))
        return *value;
    throw UserError(notAnIntegerError(text));
}

std::string notAnIntegerError(std::string_view text) {
    return inQuotes(text) + " is not a valid integer value";
}
