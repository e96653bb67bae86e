/*
 * Pins down how a LineList cuts a text into lines and puts edits back into it. The list answers in
 * two ways, the whole text with CR LF breaks and the single lines by index, and the tests compare
 * both so that neither can drift from the other. Tables cover one load, insert or erase on a list
 * fresh from fromText. Separate tests cover a break at a large offset, the cut in get, runs of
 * inserts, edits in sequence and the capacity limit.
 */
#include "common/linelist.h"

#include "common/usererror.h"
#include "tests/support/linelisttext.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Goes through count() and get(), so it shows the line index and not the held text. Lines over
// 4096 characters would come back cut.
std::vector<std::string> allLines(const LineList& lines) {
    std::vector<std::string> result;
    for (int i = 0; i < lines.count(); ++i)
        result.emplace_back(lines.get(i));
    return result;
}

using Lines = std::vector<std::string>;

// Text and lines are stated apart because one does not settle the other: "abc" and "abc\r\n" both
// hold the single line "abc".
struct LoadCase {
    const char* name;
    std::string input;
    std::string held;
    Lines lines;
};

class LineListLoad : public testing::TestWithParam<LoadCase> {};

TEST_P(LineListLoad, StoresEveryBreakAsCrLfAndCountsLines) {
    const LoadCase& c = GetParam();
    const LineList lines = fromText(c.input);
    EXPECT_EQ(lines.text(), c.held);
    EXPECT_EQ(allLines(lines), c.lines);
}

// Inputs with a NUL give their length (11 and 4), since a std::string built from a plain literal
// would end at the NUL itself. In CrCrLf the first CR stands alone and the second pairs with the
// LF, hence two breaks and an empty line between.
INSTANTIATE_TEST_SUITE_P(
    Rules, LineListLoad,
    testing::Values(
        LoadCase{"Empty", "", "", {}}, LoadCase{"OneLineNoBreak", "abc", "abc", {"abc"}},
        LoadCase{"OneFinalBreakAddsNoLine", "abc\r\n", "abc\r\n", {"abc"}},
        LoadCase{"SecondFinalBreakAddsEmptyLine", "abc\r\n\r\n", "abc\r\n\r\n", {"abc", ""}},
        LoadCase{"OnlyABreak", "\n", "\r\n", {""}},
        LoadCase{"LoneLf", "a\nb\n", "a\r\nb\r\n", {"a", "b"}},
        LoadCase{"LoneCr", "a\rb\rc", "a\r\nb\r\nc", {"a", "b", "c"}},
        LoadCase{"LfCrIsTwoBreaks", "a\n\rb", "a\r\n\r\nb", {"a", "", "b"}},
        LoadCase{"CrCrLf", "a\r\r\nb", "a\r\n\r\nb", {"a", "", "b"}},
        LoadCase{"MixedBreaks", "1\r\n2\n3\r4", "1\r\n2\r\n3\r\n4", {"1", "2", "3", "4"}},
        LoadCase{"NulCutsTheText", std::string("ab\ncd\0ef\ngh", 11), "ab\r\ncd", {"ab", "cd"}},
        LoadCase{"NulFirst", std::string("\0abc", 4), "", {}},
        LoadCase{"HighBytesUnchanged",
                 "\xA0\xB9\xFF\x80\r\n\x01",
                 "\xA0\xB9\xFF\x80\r\n\x01",
                 {"\xA0\xB9\xFF\x80", "\x01"}}),
    [](const auto& info) { return info.param.name; });

// NUL is left out as well, because it would cut the text. The other 253 values make one line.
TEST(LineList, EveryByteOtherThanBreaksSurvivesLoadAndSave) {
    std::string bytes;
    for (int b = 1; b <= 0xFF; ++b)
        if (b != '\r' && b != '\n')
            bytes += static_cast<char>(b);
    const LineList lines = fromText(bytes);
    EXPECT_EQ(lines.text(), bytes);
    EXPECT_EQ(lines.count(), 1);
}

TEST(LineList, CrAtTheEndOfOneChunkAndLfAtTheStartOfTheNextIsOneBreak) {
    std::string bytes(1 << 20, 'x');
    bytes.back() = '\r';
    bytes += "\nnext";
    const LineList lines = fromText(bytes);
    ASSERT_EQ(lines.count(), 2);
    EXPECT_EQ(lines.get(1), "next");
}

// An index out of range gives the same "" as an empty line, so only count() tells them apart.
TEST(LineList, GetReturnsAtMost4096CharactersAndNothingOutOfRange) {
    const LineList lines = fromText(std::string(5000, 'a') + "\r\nb");
    EXPECT_EQ(lines.get(0).size(), 4096u);
    EXPECT_EQ(lines.get(1), "b");
    EXPECT_EQ(lines.get(2), "");
    EXPECT_EQ(lines.get(-1), "");
    // The held text is not cut.
    EXPECT_EQ(lines.text().size(), 5003u);
}

struct InsertCase {
    const char* name;
    std::string before;
    int index;
    std::string line;
    std::string after;
};

class LineListInsert : public testing::TestWithParam<InsertCase> {};

TEST_P(LineListInsert, FollowsTheHeldText) {
    const InsertCase& c = GetParam();
    LineList lines = fromText(c.before);
    lines.insert(c.index, c.line);
    EXPECT_EQ(lines.text(), c.after);
}

// An index equal to the count appends; a larger or negative one changes nothing. Appending to "a"
// puts the missing break before the new line, and the text still ends without one.
INSTANTIATE_TEST_SUITE_P(
    Rules, LineListInsert,
    testing::Values(InsertCase{"IntoEmpty", "", 0, "x", "x\r\n"},
                    InsertCase{"AtTop", "a\r\nb", 0, "x", "x\r\na\r\nb"},
                    InsertCase{"InMiddle", "a\r\nb\r\n", 1, "x", "a\r\nx\r\nb\r\n"},
                    InsertCase{"AppendAfterBreak", "a\r\n", 1, "x", "a\r\nx\r\n"},
                    InsertCase{"AppendWithoutFinalBreak", "a", 1, "x", "a\r\nx"},
                    InsertCase{"AppendAfterEmptyLine", "a\r\n\r\n", 2, "x", "a\r\n\r\nx\r\n"},
                    InsertCase{"PastTheEndDoesNothing", "a\r\n", 2, "x", "a\r\n"},
                    InsertCase{"NegativeDoesNothing", "a\r\n", -1, "x", "a\r\n"},
                    InsertCase{"EmptyLine", "a", 0, "", "\r\na"},
                    InsertCase{"BreaksInsideAreStoredAsCrLf", "a\r\n", 0, "x\ny",
                               "x\r\ny\r\na\r\n"}),
    [](const auto& info) { return info.param.name; });

TEST(LineList, InsertRunIsTheSameAsSuccessiveInserts) {
    const std::vector<std::string> texts = {"", "a", "a\r\n", "a\r\nb", "a\r\nb\r\n\r\n"};
    const std::vector<std::string> run = {"x", "", "y"};
    for (const std::string& text : texts) {
        // The texts hold 0 to 3 lines, so a start of 4 is past the end of them all, where the run
        // must do nothing, as the single inserts do.
        for (int at = 0; at <= 4; ++at) {
            LineList one = fromText(text);
            LineList many = fromText(text);
            for (std::size_t k = 0; k < run.size(); ++k)
                one.insert(at + static_cast<int>(k), run[k]);
            many.insertRun(at, run);
            EXPECT_EQ(many.text(), one.text()) << "text '" << text << "' at " << at;
            EXPECT_EQ(allLines(many), allLines(one));
        }
    }
}

struct EraseCase {
    const char* name;
    std::string before;
    int index;
    std::string after;
};

class LineListErase : public testing::TestWithParam<EraseCase> {};

TEST_P(LineListErase, RemovesTheLineAndItsBreak) {
    const EraseCase& c = GetParam();
    LineList lines = fromText(c.before);
    lines.erase(c.index);
    EXPECT_EQ(lines.text(), c.after);
}

INSTANTIATE_TEST_SUITE_P(Rules, LineListErase,
                         testing::Values(EraseCase{"First", "a\r\nb\r\nc", 0, "b\r\nc"},
                                         EraseCase{"Middle", "a\r\nb\r\nc", 1, "a\r\nc"},
                                         EraseCase{"LastWithBreak", "a\r\nb\r\n", 1, "a\r\n"},
                                         EraseCase{"LastWithoutBreakKeepsBreakBefore", "a\r\nb", 1,
                                                   "a\r\n"},
                                         EraseCase{"OnlyLine", "a", 0, ""},
                                         EraseCase{"EmptyLastLine", "a\r\n\r\n", 1, "a\r\n"},
                                         EraseCase{"PastTheEnd", "a\r\n", 1, "a\r\n"},
                                         EraseCase{"Negative", "a", -1, "a"}),
                         [](const auto& info) { return info.param.name; });

// The lines go 0 1 2 3, then 0 2 3, 0 2 x 3, 2 x 3, and the run at 3 equals the count, so it
// appends.
TEST(LineList, EditsKeepTheIndexConsistent) {
    LineList lines = fromText("0\r\n1\r\n2\r\n3\r\n");
    lines.erase(1);
    lines.insert(2, "x");
    lines.erase(0);
    lines.insertRun(3, {"y", "z"});
    EXPECT_EQ(allLines(lines), (Lines{"2", "x", "3", "y", "z"}));
    EXPECT_EQ(lines.text(), "2\r\nx\r\n3\r\ny\r\nz\r\n");
    lines.clear();
    EXPECT_EQ(lines.count(), 0);
    EXPECT_EQ(lines.text(), "");
}

// The limit counts bytes of the held text, breaks included. A refused call must leave the earlier
// text whole, which the later steps build on.
TEST(LineList, CapacityIsEnforcedAndNothingChanges) {
    LineList lines(10);
    lines.setText("1234\r\n");
    EXPECT_THROW(lines.setText("12345678901"), UserError);
    EXPECT_EQ(lines.text(), "1234\r\n");
    try {
        // Needs 6 held bytes, 6 new ones and a break: 14 against a limit of 10.
        lines.insert(1, "abcdef");
        FAIL();
    } catch (const UserError& e) {
        EXPECT_STREQ(e.what(), "Text exceeds memo capacity");
    }
    EXPECT_EQ(lines.text(), "1234\r\n");
    lines.insert(0, "ab"); // exactly 10 bytes
    EXPECT_EQ(lines.text(), "ab\r\n1234\r\n");
    // Ten bytes, but the lone LF grows into CR LF once held.
    EXPECT_THROW(lines.setText("1234\n56789"), UserError);
}

} // namespace
