#include "common/bytesearch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Each block search must find what a plain search finds: the first place,
// at every offset from a block's start, past the first 64 and 128 bytes
// and near the end of the bytes, with near misses and repeats around it.
TEST(FindText, FindsTheFirstPlaceAsAPlainSearchDoes) {
    const std::vector<std::string> texts{"      1   ", "abc", "aaa", "  x", "1  "};
    const std::vector<std::string> fillers{" ", "      2   ", "     1    ", "a", "ab"};
    for (const std::string& text : texts)
        for (const std::string& filler : fillers)
            for (std::size_t at = 0; at < 300; at += at < 70 ? 1 : 7)
                for (std::size_t length = 0; length < 330; length += length < 70 ? 1 : 5) {
                    std::string bytes;
                    while (bytes.size() < length)
                        bytes += filler;
                    bytes.resize(length);
                    if (at + text.size() <= length)
                        bytes.replace(at, text.size(), text);
                    const char* begin = bytes.data();
                    const char* end = begin + bytes.size();
                    const std::size_t expected = bytes.find(text);
                    for (const bool wide : {false, true})
                        ASSERT_EQ(findTextBy(begin, end, text, wide),
                                  expected == std::string::npos ? end : begin + expected)
                            << "'" << text << "' in '" << bytes << "', wide " << wide;
                }
}

// Every break in turn, as a plain search finds them, for texts whose breaks
// stand at every place of a 16- and a 64-byte block, next to each other, and in the
// last bytes that no whole block covers; calls may also jump ahead.
TEST(BreakFinder, FindsEveryBreakAsAPlainSearchDoes) {
    const std::vector<std::string> breaks{"\r\n", "\n", "\r", "\n\r", "\r\r\n\n"};
    for (const std::string& lineBreak : breaks)
        for (std::size_t line = 0; line < 140; line += line < 40 ? 1 : 9)
            for (std::size_t length = 0; length < 300; length += length < 70 ? 1 : 7) {
                std::string bytes;
                while (bytes.size() < length)
                    bytes += std::string(line, 'x') + lineBreak;
                bytes.resize(length);
                const char* begin = bytes.data();
                const char* end = begin + bytes.size();
                for (std::size_t step : {1, 3, 17}) {
                    BreakFinder finder(end);
                    for (std::size_t from = 0; from < length; from += step) {
                        const std::size_t expected = bytes.find_first_of("\r\n", from);
                        ASSERT_EQ(finder.next(begin + from),
                                  expected == std::string::npos ? end : begin + expected)
                            << "from " << from << " in " << length << " bytes, lines of " << line;
                    }
                }
            }
}

} // namespace
