/*
 * Feeds texts to a LineStream in pieces of several sizes and compares what its sinks receive with
 * lines worked out from the whole text. The expected lines come from a LineList in one test and
 * from a plain scan of the string in another. A sink is given to the stream at construction and
 * collects what arrives; the test then feeds the chunks in order, calls finish() and compares. The
 * last test checks instead that a sink can end the feeding early.
 */
#include "common/linestream.h"

#include "common/linelist.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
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
        // The index kept is the place in the full list, so with "MARK" wanted the text "a\r\nMARK
        // b" gives the single pair 1, "MARK b".
        if (wanted.empty() || text.find(wanted) != std::string_view::npos)
            lines.emplace_back(static_cast<std::size_t>(i), std::string(text));
    }
    return lines;
}

// substr cuts the last piece short, so 8 bytes in chunks of 3 go in as 3, 3 and 2. Empty bytes
// skip the loop and only finish() runs. The chunk must be above zero, or the loop would not
// advance.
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
    // Chunks of 1 split every "\r\n" between two feeds, 4097 is one byte more than a line keeps,
    // and the last size feeds the whole text at once. max raises that size to 1 for the empty
    // text, where it would be 0.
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
        // Lines without "MARK" may still arrive and are ignored here, but one that holds it must
        // match an expected line in both index and text.
        for (const Line& line : marked) {
            if (line.second.find("MARK") != std::string::npos) {
                EXPECT_NE(std::find(expected.begin(), expected.end(), line), expected.end());
            }
        }
    }
}

// A sink that reads every line and watches for a text, as the index does:
// it turns steady after its first line, so every chunk but the first goes
// through steadyLines, the default one or a handler of its own.
class Watcher final : public LineSink {
public:
    struct Seen {
        std::size_t index;
        std::string text;
        std::uint64_t offset;
        bool holds;
        bool operator==(const Seen&) const = default;
    };
    explicit Watcher(bool ownHandler)
        : mOwnHandler(ownHandler) {}

    void line(std::size_t index, std::string_view text) override {
        seen.push_back(
            {index, std::string(text), stream->lineOffset(), stream->lineHoldsWatched()});
    }
    std::string_view wantedOnly() const noexcept override { return {}; }
    bool satisfied() const noexcept override { return false; }
    std::string_view watched() const noexcept override { return "MARK"; }
    bool steady() const noexcept override { return !seen.empty(); }
    // The parameter hides the member of the same name, hence this->stream in the lambda. Both
    // branches must leave the same records, as the test compares them with the same expected
    // lines.
    void steadyLines(LineStream& stream, const char* p, const char* e) override {
        if (!mOwnHandler)
            return LineSink::steadyLines(stream, p, e);
        stream.eachLine(p, e, [this](std::size_t index, std::string_view text) {
            seen.push_back({index, std::string(text), this->stream->lineOffset(),
                            this->stream->lineHoldsWatched()});
        });
    }

    const LineStream* stream = nullptr;
    std::vector<Seen> seen;

private:
    bool mOwnHandler;
};

// The lines of `bytes` by the rules, each with where it starts and whether
// its first 4096 bytes hold "MARK".
std::vector<Watcher::Seen> watchedLines(const std::string& bytes) {
    std::vector<Watcher::Seen> lines;
    const std::string text = bytes.substr(0, bytes.find('\0'));
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = std::min(text.find_first_of("\r\n", at), text.size());
        // Only the kept text is cut at 4096 bytes; end stays at the real break, so the next line's
        // offset counts the whole of a long line.
        const std::string line = text.substr(at, std::min<std::size_t>(end - at, 4096));
        lines.push_back({lines.size(), line, at, line.find("MARK") != std::string::npos});
        // "\r\n" is one break, any other "\r" or "\n" is one by itself: in "a\r\nMARK b" the first
        // line ends at 1 and the next starts at 3. With no final break, end is the text's size and
        // the step past it ends the loop.
        at = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
    }
    return lines;
}

TEST_P(LineStreamChunks, GiveASteadySinkEveryLineWithItsPlaceAndMark) {
    const std::string& bytes = GetParam().bytes;
    for (const bool ownHandler : {false, true})
        for (const std::size_t chunk :
             {std::size_t{1}, std::size_t{5}, std::size_t{16}, std::size_t{17}, std::size_t{4097},
              std::max<std::size_t>(bytes.size(), 1)}) {
            SCOPED_TRACE("chunk " + std::to_string(chunk) + (ownHandler ? ", own handler" : ""));
            Watcher watcher(ownHandler);
            LineStream stream(watcher);
            // The stream takes its sink when built, so the pointer back can only be set now. It
            // must be set before the first feed, because line() reads the offset and the mark
            // through it.
            watcher.stream = &stream;
            for (std::size_t at = 0; at < bytes.size(); at += chunk)
                stream.feed(std::string_view(bytes).substr(at, chunk));
            stream.finish();
            EXPECT_EQ(watcher.seen, watchedLines(bytes));
        }
}

// The texts with a NUL give their length, or the string would end at it. In the long text "MARK"
// after 4086 y's ends at byte 4090 and counts, while after 4093 z's only "MAR" fits into the 4096
// bytes, so that line does not hold it.
INSTANTIATE_TEST_SUITE_P(
    Texts, LineStreamChunks,
    testing::Values(TextCase{"Empty", ""}, TextCase{"OneBreak", "\r\n"},
                    TextCase{"TwoBreaks", "\n\n"}, TextCase{"NoFinalBreak", "a\r\nMARK b"},
                    TextCase{"CrOnlyAndMixed", "a\rMARK\r\rb\nc\r\nMARK d\n\re\r"},
                    TextCase{"MixedBreaksPastOneBlock",
                             [] {
                                 std::string text;
                                 // The pieces are 24 and 11 bytes long, 46 for three rounds, so
                                 // the breaks fall at shifting places within chunks of 16 and 17.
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
    // "b" is the second line, so satisfied() turns true inside this chunk: feed returns false and
    // "c" is not delivered, though it came in the same piece.
    EXPECT_FALSE(stream.feed("b\r\nc\r\n"));
    EXPECT_FALSE(stream.feed("d\r\n"));
    stream.finish();
    EXPECT_EQ(sink.seen, (std::vector<std::string>{"a", "b"}));
}

} // namespace
