/*
 * Checks which Polish noun form goes with a count and how a number's thousands are set apart. Both
 * rules run as parameterised tests over tables of inputs with the expected text written out, so a
 * further case needs only another row. A short separate test puts a third noun through the same
 * rule.
 */
#include "common/polishcount.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

struct CountCase {
    // Unsigned, since the largest case, 18446744073709551614, does not fit a signed 64-bit
    // integer. It ends in 14, so it takes the genitive plural despite its last digit 4.
    std::uint64_t count;
    const char* samples;
    const char* points;
};

class PolishCount : public testing::TestWithParam<CountCase> {};

// counted gives the number, a space and the noun; nounAfter gives the noun alone, so its expected
// text has no number.
TEST_P(PolishCount, TakesTheFormOfItsLastDigits) {
    const CountCase& c = GetParam();
    EXPECT_EQ(counted(c.count, kSampleNoun), std::to_string(c.count) + " " + c.samples);
    EXPECT_EQ(nounAfter(c.count, kPointNoun), c.points);
}

// Written from the grammar: 1 alone takes the singular, a last digit 2–4
// outside the teens the "few" form, everything else the genitive plural.
INSTANTIATE_TEST_SUITE_P(
    Counts, PolishCount,
    testing::Values(CountCase{0, "próbek", "punktów"}, CountCase{1, "próbka", "punkt"},
                    CountCase{2, "próbki", "punkty"}, CountCase{4, "próbki", "punkty"},
                    CountCase{5, "próbek", "punktów"}, CountCase{11, "próbek", "punktów"},
                    CountCase{12, "próbek", "punktów"}, CountCase{14, "próbek", "punktów"},
                    CountCase{21, "próbek", "punktów"}, CountCase{22, "próbki", "punkty"},
                    CountCase{24, "próbki", "punkty"}, CountCase{25, "próbek", "punktów"},
                    CountCase{64, "próbki", "punkty"}, CountCase{101, "próbek", "punktów"},
                    CountCase{112, "próbek", "punktów"}, CountCase{113, "próbek", "punktów"},
                    CountCase{122, "próbki", "punkty"}, CountCase{1001, "próbek", "punktów"},
                    CountCase{1002, "próbki", "punkty"},
                    CountCase{18446744073709551614u, "próbek", "punktów"}));

// One count for each form; 12 is the teens exception, where a last digit 2 does not give "moduły".
TEST(PolishCount, ModulesFollowTheSameRule) {
    EXPECT_EQ(counted(1, kModuleNoun), "1 moduł");
    EXPECT_EQ(counted(3, kModuleNoun), "3 moduły");
    EXPECT_EQ(counted(12, kModuleNoun), "12 modułów");
}

struct GroupedCase {
    std::int64_t value;
    const char* text;
};

class Grouped : public ::testing::TestWithParam<GroupedCase> {};

// Groups of three are counted from the right and the sign stands outside them: -100000 gives "-100
// 000" with no gap after the minus, and -999 has no gap at all.
TEST_P(Grouped, SetsTheThousandsApartAfterTheSign) {
    EXPECT_EQ(grouped(GetParam().value), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Values, Grouped,
                         ::testing::Values(GroupedCase{0, "0"}, GroupedCase{999, "999"},
                                           GroupedCase{1000, "1 000"},
                                           GroupedCase{101004, "101 004"},
                                           GroupedCase{-2500, "-2 500"}, GroupedCase{-999, "-999"},
                                           GroupedCase{-100000, "-100 000"},
                                           GroupedCase{2147483647, "2 147 483 647"},
                                           GroupedCase{-2147483648LL, "-2 147 483 648"}));

} // namespace
