/*
 * Chooses the Polish noun form for a count and formats whole numbers as text; counted relies on
 * nounAfter, while grouped works alone.
 */
#include "common/polishcount.h"

std::string_view nounAfter(std::uint64_t count, const CountedNoun& noun) noexcept {
    if (count == 1)
        return noun.one;
    const std::uint64_t units = count % 10;
    const std::uint64_t tens = count % 100 / 10;
    // The tens digit keeps out 12–14: 112 ends in 2 but takes many, while 22 takes few.
    return units >= 2 && units <= 4 && tens != 1 ? noun.few : noun.many;
}

std::string counted(std::uint64_t count, const CountedNoun& noun) {
    std::string text = std::to_string(count);
    text += ' ';
    text += nounAfter(count, noun);
    return text;
}

std::string grouped(std::int64_t value) {
    const std::string digits = std::to_string(value);
    const std::size_t sign = value < 0 ? 1 : 0;
    std::string text = digits.substr(0, sign);
    for (std::size_t i = sign; i < digits.size(); ++i) {
        // For -2500 the space goes in at i = 2, with three digits left; i > sign keeps -999 from
        // becoming "- 999".
        if (i > sign && (digits.size() - i) % 3 == 0)
            text += ' ';
        text += digits[i];
    }
    return text;
}
