/*
 * Pins down the wording of texts shown to the user: the application title made from the program's
 * path, the closing stop of an error message, quoted names, and the message for a caught
 * exception. The functions are tested independently, mostly with plain input and expected output.
 */
#include "common/apptext.h"

#include "common/usererror.h"

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace {

// The folder ends at the last slash and the name at its first dot, so veluNor.bin.old gives
// velunor. The first letter keeps its case: VELUNOR becomes Velunor. A name that starts with a dot
// leaves nothing.
TEST(ApplicationTitle, ProgramNameWithoutFolderAndExtensionRestInLowerCase) {
    EXPECT_EQ(applicationTitle("/usr/bin/velunor"), "velunor");
    EXPECT_EQ(applicationTitle("velunor"), "velunor");
    EXPECT_EQ(applicationTitle("C:/Program/VELUNOR.EXE"), "Velunor");
    EXPECT_EQ(applicationTitle("./build/veluNor.bin.old"), "velunor");
    EXPECT_EQ(applicationTitle("/opt/.hidden"), "");
}

struct BoxCase {
    const char* message;
    const char* shown;
};

void PrintTo(const BoxCase& c, std::ostream* out) {
    *out << '"' << c.message << '"';
}

class ErrorBoxText : public testing::TestWithParam<BoxCase> {};

// The last character is compared with '.' (0x2E) by code: '-' (0x2D) gets no stop, '/' (0x2F)
// does. The final byte of "ą" in UTF-8 is 0x85, which must count as above, although it is negative
// as a signed char.
TEST_P(ErrorBoxText, AppendsAFullStopOnlyAfterCharactersAboveIt) {
    EXPECT_EQ(errorBoxText(GetParam().message), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(Rule, ErrorBoxText,
                         testing::Values(BoxCase{"Stream write error", "Stream write error."},
                                         BoxCase{"'12.5' is not a valid integer value",
                                                 "'12.5' is not a valid integer value."},
                                         BoxCase{"ends with a stop.", "ends with a stop."},
                                         BoxCase{"ends with !", "ends with !"},
                                         BoxCase{"comma,", "comma,"}, BoxCase{"dash-", "dash-"},
                                         BoxCase{"paren)", "paren)"}, BoxCase{"quote\"", "quote\""},
                                         BoxCase{"blank ", "blank "}, BoxCase{"slash/", "slash/."},
                                         BoxCase{"digit 7", "digit 7."},
                                         BoxCase{"Polish ą", "Polish ą."}, BoxCase{"", ""}));

// Views carry their length, so a NUL inside the text is compared too; name stands in for the bytes
// in test reports.
struct QuoteCase {
    const char* name;
    std::string_view text;
    std::string_view shown;
};

void PrintTo(const QuoteCase& c, std::ostream* out) {
    *out << c.name;
}

class InQuotes : public testing::TestWithParam<QuoteCase> {};

// The bytes stand between the quotes untouched: a quote, a backslash, a NUL
// or 8-bit text inside is no escape and does not end the quotation early.
TEST_P(InQuotes, PutsTheBytesThemselvesBetweenSingleQuotes) {
    EXPECT_EQ(inQuotes(GetParam().text), GetParam().shown);
}

using namespace std::string_view_literals;

// The sv suffix keeps all three bytes of "a\0b", where a plain literal would end at the NUL. The
// eightBit literals are split before "d" because it is a hex digit and would be read as part of
// \xf3.
INSTANTIATE_TEST_SUITE_P(
    Texts, InQuotes,
    testing::Values(QuoteCase{"plain", "FT01.F85", "'FT01.F85'"}, QuoteCase{"empty", "", "''"},
                    QuoteCase{"quoteInside", "it's", "'it's'"}, QuoteCase{"quoteAlone", "'", "'''"},
                    QuoteCase{"polish", "zażółć gęślą/Łódź.mod", "'zażółć gęślą/Łódź.mod'"},
                    QuoteCase{"backslashes", "C:\\x\\y", "'C:\\x\\y'"},
                    QuoteCase{"nul", "a\0b"sv, "'a\0b'"sv},
                    QuoteCase{"eightBit",
                              "\xb3\xf3"
                              "d\xbc",
                              "'\xb3\xf3"
                              "d\xbc'"}));

TEST(FailureMessage, OutOfMemoryIsSaidInWordsAndOtherFailuresKeepTheirText) {
    EXPECT_EQ(failureMessage(std::bad_alloc()), "Out of memory");
    // std::bad_array_new_length derives from std::bad_alloc, so one check can cover both.
    EXPECT_EQ(failureMessage(std::bad_array_new_length()), "Out of memory");
    try {
        std::vector<char> tooMany;
        // This throws std::length_error, which is not a std::bad_alloc, yet must give the same
        // words. It is caught as std::exception, so failureMessage has to go by the dynamic type.
        tooMany.reserve(tooMany.max_size() + 1);
        FAIL() << "a reserve beyond max_size succeeded";
    } catch (const std::exception& e) {
        EXPECT_EQ(failureMessage(e), "Out of memory");
    }
    EXPECT_EQ(failureMessage(UserError("Stream write error")), "Stream write error");
    EXPECT_EQ(failureMessage(std::runtime_error("some text")), "some text");
}

} // namespace
