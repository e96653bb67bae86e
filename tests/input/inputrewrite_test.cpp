/*
 * Checks how rewriteExtractionLines puts one extraction line per point into a text and which
 * placement it reports. The rewrite changes the input list in place, and the tests compare its
 * whole text byte for byte, breaks included. The first line that contains the command gives way to
 * the new lines; without such a line they go on top, and an empty text ends up holding just them.
 * Small cases sit in one parameter table, while the worked example, a repeated run and a capacity
 * failure have tests of their own.
 */
#include "input/inputrewrite.h"

#include "common/linelist.h"
#include "common/usererror.h"
#include "tests/support/linelisttext.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The prefix contains the command itself, so a line written by one run is found as a command by
// the next.
const std::string P = "      EXTRACT,CONDUCTOR-GPR,,,"; // the line prefix, written out

// Lines count from 0 here. The old line has a leading blank and "1,1" behind the command, and all
// of it goes, not just the command.
TEST(InputRewrite, WorkedExampleReplacesLineSevenByOneLinePerPoint) {
    LineList input = fromText("L0\r\nL1\r\nL2\r\nL3\r\nL4\r\nL5\r\nL6\r\n"
                              " EXTRACT,CONDUCTOR-GPR,,,1,1\r\nL8\r\nL9\r\n");
    const LineList points = fromText("12\r\n15");

    EXPECT_EQ(rewriteExtractionLines(input, points), ExtractionPlacement::ReplacedCommand);
    EXPECT_EQ(input.text(), "L0\r\nL1\r\nL2\r\nL3\r\nL4\r\nL5\r\nL6\r\n"
                            "      EXTRACT,CONDUCTOR-GPR,,,12,12\r\n"
                            "      EXTRACT,CONDUCTOR-GPR,,,15,15\r\nL8\r\nL9\r\n");
}

struct RewriteCase {
    // Becomes the last part of the test's name, so it must be unique in the table and made of
    // letters and digits.
    const char* name;
    std::string input;
    std::string points;
    std::string expected;
    ExtractionPlacement placement;
};

class InputRewriteCases : public testing::TestWithParam<RewriteCase> {};

TEST_P(InputRewriteCases, GivesTheTextAndPlacement) {
    const RewriteCase& c = GetParam();
    LineList input = fromText(c.input);
    EXPECT_EQ(rewriteExtractionLines(input, fromText(c.points)), c.placement);
    EXPECT_EQ(input.text(), c.expected);
}

// A break ends a line and does not start another: "12\r\n" is one point, while "12\r\n\r\n\r\n" is
// three, the last two empty, and an empty point gives the prefix and a lone comma. The same rule
// makes "\r\n" a text of one empty line, which is TopOfFile and not EmptyText. Every inserted line
// ends with a break, even where the replaced last line had none.
INSTANTIATE_TEST_SUITE_P(
    Placement, InputRewriteCases,
    testing::Values(
        RewriteCase{"CommandIsLastLineWithoutBreak", "A\r\nEXTRACT,CONDUCTOR-GPR,,,", "3",
                    "A\r\n" + P + "3,3\r\n", ExtractionPlacement::ReplacedCommand},
        RewriteCase{"CommandIsLastLineWithBreak", "A\r\nEXTRACT,CONDUCTOR-GPR,,,\r\n", "3\r\n4",
                    "A\r\n" + P + "3,3\r\n" + P + "4,4\r\n", ExtractionPlacement::ReplacedCommand},
        RewriteCase{"CommandIsTheOnlyLine", "EXTRACT,CONDUCTOR-GPR,,,", "3", P + "3,3\r\n",
                    ExtractionPlacement::ReplacedCommand},
        RewriteCase{
            "OnlyTheFirstCommandGoes", "xEXTRACT,CONDUCTOR-GPR,,,y\r\nEXTRACT,CONDUCTOR-GPR,,,\r\n",
            "3", P + "3,3\r\nEXTRACT,CONDUCTOR-GPR,,,\r\n", ExtractionPlacement::ReplacedCommand},
        RewriteCase{"OtherCaseIsNoCommandAndNothingIsDeleted",
                    "extract,conductor-gpr,,,\r\nEXTRACT,CONDUCTOR-GPR,,\r\n", "3",
                    P + "3,3\r\nextract,conductor-gpr,,,\r\nEXTRACT,CONDUCTOR-GPR,,\r\n",
                    ExtractionPlacement::TopOfFile},
        RewriteCase{"NoCommandInALastLineWithoutBreak", "A", "3", P + "3,3\r\nA",
                    ExtractionPlacement::TopOfFile},
        RewriteCase{"EmptyTextHoldsJustTheLines", "", "3\r\n4", P + "3,3\r\n" + P + "4,4\r\n",
                    ExtractionPlacement::EmptyText},
        RewriteCase{"OneEmptyLineIsALine", "\r\n", "3", P + "3,3\r\n\r\n",
                    ExtractionPlacement::TopOfFile},
        RewriteCase{"PointsAreUsedVerbatim", "EXTRACT,CONDUCTOR-GPR,,,", " 7 \r\nab",
                    P + " 7 , 7 \r\n" + P + "ab,ab\r\n", ExtractionPlacement::ReplacedCommand},
        RewriteCase{"OneTrailingBreakAddsNoPoint", "", "12\r\n", P + "12,12\r\n",
                    ExtractionPlacement::EmptyText},
        RewriteCase{"FurtherBreaksAddEmptyPoints", "", "12\r\n\r\n\r\n",
                    P + "12,12\r\n" + P + ",\r\n" + P + ",\r\n", ExtractionPlacement::EmptyText},
        RewriteCase{"EmptyPointsOnly", "", "\r\n", P + ",\r\n", ExtractionPlacement::EmptyText}),
    [](const testing::TestParamInfo<RewriteCase>& info) { return info.param.name; });

// The first run leaves A, 1,1, 2,2, B. The second replaces only 1,1, by 1,1 and 2,2, so the old
// 2,2 stays behind the new one.
TEST(InputRewrite, RepeatedRewriteReplacesTheFirstLineOfTheLastRun) {
    LineList input = fromText("A\r\nEXTRACT,CONDUCTOR-GPR,,,\r\nB\r\n");
    const LineList points = fromText("1\r\n2");
    rewriteExtractionLines(input, points);
    EXPECT_EQ(rewriteExtractionLines(input, points), ExtractionPlacement::ReplacedCommand);
    EXPECT_EQ(input.text(), "A\r\n" + P + "1,1\r\n" + P + "2,2\r\n" + P + "2,2\r\nB\r\n");
}

TEST(InputRewrite, CapacityFailureLeavesTheTextUntouched) {
    const std::string original = "A\r\nEXTRACT,CONDUCTOR-GPR,,,\r\nB\r\n";
    // The original has 32 bytes, so the capacity is 42. Swapping the 26-byte command line for the
    // 43-byte line of point 12345 would need 49. The command line must still be there after the
    // failure.
    LineList input = fromText(original, original.size() + 10);
    try {
        rewriteExtractionLines(input, fromText("12345"));
        FAIL() << "no capacity failure";
    } catch (const UserError& e) {
        EXPECT_STREQ(e.what(), "Text exceeds memo capacity");
    }
    EXPECT_EQ(input.text(), original);
}

} // namespace
