#include "common/bytesearch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The block search must find what a plain search finds: the first place,
// at every offset from a block's start and near the end of the bytes, with
// near misses and repeats around it.
TEST(FindText, FindsTheFirstPlaceAsAPlainSearchDoes) {
    const std::vector<std::string> texts{"      1   ", "abc", "aaa", "  x", "1  "};
    const std::vector<std::string> fillers{" ", "      2   ", "     1    ", "a", "ab"};
    for (const std::string& text : texts)
        for (const std::string& filler : fillers)
            for (std::size_t at = 0; at < 40; ++at)
                for (std::size_t length = 0; length < 60; ++length) {
                    std::string bytes;
                    while (bytes.size() < length)
                        bytes += filler;
                    bytes.resize(length);
                    if (at + text.size() <= length)
                        bytes.replace(at, text.size(), text);
                    const char* begin = bytes.data();
                    const char* end = begin + bytes.size();
                    const std::size_t expected = bytes.find(text);
                    const char* found = findText(begin, end, text);
                    ASSERT_EQ(found, expected == std::string::npos ? end : begin + expected)
                        << "'" << text << "' in '" << bytes << "'";
                }
}

} // namespace
