#include "common/polishcount.h"

std::string_view nounAfter(std::uint64_t count, const CountedNoun& noun) noexcept {
    if (count == 1)
        return noun.one;
    const std::uint64_t units = count % 10;
    const std::uint64_t tens = count % 100 / 10;
    return units >= 2 && units <= 4 && tens != 1 ? noun.few : noun.many;
}

std::string counted(std::uint64_t count, const CountedNoun& noun) {
    std::string text = std::to_string(count);
    text += ' ';
    text += nounAfter(count, noun);
    return text;
}
