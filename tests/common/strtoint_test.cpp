/*
 * Checks strToInt from both sides: texts it must turn into a given 32-bit value, and texts it must
 * refuse with a UserError that quotes them.
 */
#include "common/strtoint.h"

#include "common/usererror.h"

#include <gtest/gtest.h>

namespace {

struct Good {
    const char* text;
    std::int32_t value;
};

// gtest finds this by argument lookup; the quotes make leading blanks visible in its output.
void PrintTo(const Good& c, std::ostream* out) {
    *out << '"' << c.text << '"';
}

class StrToIntAccepts : public testing::TestWithParam<Good> {};

TEST_P(StrToIntAccepts, Value) {
    EXPECT_EQ(strToInt(GetParam().text), GetParam().value) << GetParam().text;
}

// Hex digits are taken as a 32-bit pattern, so $FFFFFFFF is -1; a minus sign then negates, and
// -$10 is -16.
INSTANTIATE_TEST_SUITE_P(
    Forms, StrToIntAccepts,
    testing::Values(Good{"0", 0}, Good{"123456", 123456}, Good{"   427", 427},
                    Good{"-98765", -98765}, Good{"+12", 12}, Good{"  -0012", -12},
                    Good{"2147483647", 2147483647}, Good{"-2147483648", -2147483647 - 1},
                    Good{"000000000002147483647", 2147483647}, Good{"$1F", 31}, Good{"x1f", 31},
                    Good{"X1F", 31}, Good{"0x10", 16}, Good{"0XaB", 171}, Good{"$FFFFFFFF", -1},
                    Good{"$7FFFFFFF", 2147483647}, Good{"$80000000", -2147483647 - 1},
                    Good{"$000000001", 1}, Good{"-$10", -16}, Good{" +0x7", 7}));

class StrToIntRejects : public testing::TestWithParam<const char*> {};

TEST_P(StrToIntRejects, WithTheMessage) {
    const std::string text = GetParam();
    try {
        strToInt(text);
        FAIL() << "accepted '" << text << "'";
    } catch (const UserError& e) {
        EXPECT_EQ(std::string(e.what()), "'" + text + "' is not a valid integer value");
    }
}

// Blanks may lead but not follow, nor stand after the sign. Leading zeros do not count against the
// length: $000000001 is accepted above, while $123456789 needs more than 32 bits.
INSTANTIATE_TEST_SUITE_P(Forms, StrToIntRejects,
                         testing::Values("", "      ", "+", "-", "$", "0x", "x", "-$", "2147483648",
                                         "-2147483649", "99999999999999999999", "$123456789",
                                         "$FFFFFFFFF", "12 ", "- 12", "\t12", "12\t", "427.5",
                                         "    427.5", "1e3", "12a", "$G", "0x1.0", "++1", "1-"));

} // namespace
