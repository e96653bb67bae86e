#include "common/linestream.h"

#include "common/linelist.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace {

using Line = std::pair<std::size_t, std::string>;

// Keeps what it is handed; with `wanted` set it asks only for lines that
// hold that text.
class Recorder final : public LineSink {
public:
    explicit Recorder(std::string wanted = {})
        : mWanted(std::move(wanted)) {}

    void line(std::size_t index, std::string_view text) override {
        lines.emplace_back(index, std::string(text));
    }
    std::string_view wantedOnly() const noexcept override { return mWanted; }
    bool satisfied() const noexcept override { return false; }
    void finished() override { ++finishes; }

    std::vector<Line> lines;
    int finishes = 0;

private:
    std::string mWanted;
};

// What LineList holds for the same bytes, the lines' first 4096 bytes each.
std::vector<Line> heldLines(const std::string& bytes, const std::string& wanted = {}) {
    LineList list;
    list.setText(bytes);
    std::vector<Line> lines;
    for (int i = 0; i < list.count(); ++i) {
        const std::string_view text = list.get(i);
        if (wanted.empty() || text.find(wanted) != std::string_view::npos)
            lines.emplace_back(static_cast<std::size_t>(i), std::string(text));
    }
    return lines;
}

std::vector<Line> streamed(Recorder& recorder, const std::string& bytes, std::size_t chunk) {
    LineStream stream(recorder);
    for (std::size_t at = 0; at < bytes.size(); at += chunk)
        stream.feed(std::string_view(bytes).substr(at, chunk));
    stream.finish();
    return recorder.lines;
}

struct TextCase {
    const char* name;
    std::string bytes;
};

const std::string kLong(9000, 'x');

// Every text, fed in chunks of every size, gives the lines a LineList holds.
class LineStreamChunks : public testing::TestWithParam<TextCase> {};

TEST_P(LineStreamChunks, GiveTheLinesOfALoadWhateverTheChunkSize) {
    const std::string& bytes = GetParam().bytes;
    for (const std::size_t chunk : {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{7},
                                    std::size_t{4097}, std::max<std::size_t>(bytes.size(), 1)}) {
        SCOPED_TRACE("chunk " + std::to_string(chunk));
        Recorder all;
        EXPECT_EQ(streamed(all, bytes, chunk), heldLines(bytes));
        EXPECT_EQ(all.finishes, 1);
        // Passing over lines keeps the count: the lines asked for come with
        // their own indices.
        Recorder some("MARK");
        const std::vector<Line> marked = streamed(some, bytes, chunk);
        const std::vector<Line> expected = heldLines(bytes, "MARK");
        for (const Line& line : expected) {
            EXPECT_NE(std::find(marked.begin(), marked.end(), line), marked.end()) << line.first;
        }
        for (const Line& line : marked) {
            if (line.second.find("MARK") != std::string::npos) {
                EXPECT_NE(std::find(expected.begin(), expected.end(), line), expected.end());
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Texts, LineStreamChunks,
    testing::Values(TextCase{"Empty", ""}, TextCase{"OneBreak", "\r\n"},
                    TextCase{"TwoBreaks", "\n\n"}, TextCase{"NoFinalBreak", "a\r\nMARK b"},
                    TextCase{"CrOnlyAndMixed", "a\rMARK\r\rb\nc\r\nMARK d\n\re\r"},
                    TextCase{"MixedBreaksPastOneBlock",
                             [] {
                                 std::string text;
                                 for (int i = 0; i < 40; ++i)
                                     text += i % 3 ? "ab\r\n\nMARK\r\r"
                                                   : "0123456789abcdef\n\r\rMARK\n";
                                 return text;
                             }()},
                    TextCase{"NulCutsTheText", std::string("a\r\nMARK\r\nb\0MARK c\r\nd\r\n", 22)},
                    TextCase{"NulRightAfterACr", std::string("MARK\r\0\nx", 8)},
                    TextCase{"LongLinesKeepTheirFirst4096Bytes",
                             "a\r\n" + kLong + "\r\n" + std::string(4086, 'y') + "MARK" + kLong +
                                 "\r" + std::string(4093, 'z') + "MARK\r\nMARK" + kLong}),
    [](const auto& info) { return std::string(info.param.name); });

// Stops as soon as its sink has what it needs.
class StopAfter final : public LineSink {
public:
    void line(std::size_t, std::string_view text) override { seen.emplace_back(text); }
    std::string_view wantedOnly() const noexcept override { return {}; }
    bool satisfied() const noexcept override { return seen.size() >= 2; }

    std::vector<std::string> seen;
};

TEST(LineStream, StopsFeedingOnceTheSinkIsSatisfied) {
    StopAfter sink;
    LineStream stream(sink);
    EXPECT_TRUE(stream.feed("a\r\n"));
    EXPECT_FALSE(stream.feed("b\r\nc\r\n"));
    EXPECT_FALSE(stream.feed("d\r\n"));
    stream.finish();
    EXPECT_EQ(sink.seen, (std::vector<std::string>{"a", "b"}));
}

} // namespace
