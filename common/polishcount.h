#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// A Polish noun in the three forms a count takes: "1 próbka", "2 próbki"
// (2–4, 22–24, 32–34, … but not 12–14), "5 próbek" (every other count, 0 as
// well).
struct CountedNoun {
    std::string_view one;
    std::string_view few;
    std::string_view many;
};

inline constexpr CountedNoun kSampleNoun{"próbka", "próbki", "próbek"};
inline constexpr CountedNoun kPointNoun{"punkt", "punkty", "punktów"};
inline constexpr CountedNoun kModuleNoun{"moduł", "moduły", "modułów"};

// The form of `noun` that follows the number `count`.
std::string_view nounAfter(std::uint64_t count, const CountedNoun& noun) noexcept;

// "64 próbki": the number followed by the noun's form for it.
std::string counted(std::uint64_t count, const CountedNoun& noun);

// A whole number with its thousands set apart by a space, as Polish writes
// it: "101 004", "-2 500", "999".
std::string grouped(std::int64_t value);
