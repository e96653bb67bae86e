#include "common/os/console.h"
#include "common/standardstream.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A Windows console is given whole characters only: a flush in the middle
// of one holds its first bytes back until the rest has come.
TEST(StandardStream, AFlushHoldsBackAPartOfACharacterUntilItIsWhole) {
    StandardStream out(os::Stream::Output);
    testing::internal::CaptureStdout();
    out << "ab\xc5";
    out.flush();
    const std::string first = testing::internal::GetCapturedStdout();
    testing::internal::CaptureStdout();
    out << "\x82 koniec\n";
    const std::string second = testing::internal::GetCapturedStdout();
    EXPECT_EQ(first, "ab");
    EXPECT_EQ(second, "\xc5\x82 koniec\n") << "a line goes out as it ends";
    EXPECT_TRUE(out.good());
}

} // namespace
