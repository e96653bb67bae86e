#pragma once

#include "common/bytesearch.h"
#include "common/linelist.h"
#include "common/os/identity.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

class FileReader;
class LineStream;

// Takes the lines of a text one by one as they are read, without holding
// the text: the reader of a file that is far larger than what it needs.
class LineSink {
public:
    virtual ~LineSink() = default;
    // Line `index` (counted from 0): at most its first LineList::kMaxLineRead
    // bytes, as LineList::get returns them. The view is valid during the call.
    virtual void line(std::size_t index, std::string_view text) = 0;
    // Non-empty: only lines holding this text within their first
    // LineList::kMaxLineRead bytes matter now, and the others may be passed
    // over unseen.
    virtual std::string_view wantedOnly() const noexcept = 0;
    // True once no further line can change what the sink has found.
    virtual bool satisfied() const noexcept = 0;
    // Non-empty: during line(), LineStream::lineHoldsWatched() tells whether
    // the line holds this text within its first LineList::kMaxLineRead
    // bytes. The stream searches a chunk once for it, not every line anew.
    virtual std::string_view watched() const noexcept { return {}; }
    // True once wantedOnly() stays empty and satisfied() false for every
    // later line: the stream then asks nothing more line by line and hands
    // the lines on through steadyLines().
    virtual bool steady() const noexcept { return false; }
    // Once steady(): the whole lines of [p, e), which starts at a line start
    // and ends just after a break. The default hands each to line(); a sink
    // that reads every line of a large text may run stream.eachLine() with a
    // handler of its own instead, which saves a call per line.
    virtual void steadyLines(LineStream& stream, const char* p, const char* e);
    // The text has ended: no line follows.
    virtual void finished() {}
};

// Splits bytes into lines exactly as LineList loads them: the text ends at
// its first NUL; CR LF, a lone LF and a lone CR each end a line, also when a
// chunk ends between the CR and the LF; one empty piece after the last break
// is not a line. Lines longer than a chunk are handed on whole (up to
// LineList::kMaxLineRead bytes).
class LineStream {
public:
    explicit LineStream(LineSink& sink)
        : mSink(sink) {}

    // The next bytes of the text. Returns false once the sink is satisfied
    // or a NUL has ended the text: later bytes would change nothing.
    bool feed(std::string_view bytes);
    // The end of the text: hands on a last line that no break ended and
    // tells the sink. Only the first call counts.
    void finish();

    // Lines handed on or passed over so far.
    std::size_t lines() const noexcept { return mLine; }
    // The line (counted from 1) in which a NUL byte ended the text while the
    // sink still read on; 0 when none did.
    std::uint64_t nulLine() const noexcept { return mNulLine; }
    // During a sink's line(): where that line starts, in bytes from the
    // first byte fed.
    std::uint64_t lineOffset() const noexcept { return mLineStart; }
    // During a sink's line(): whether the line holds the sink's watched()
    // text.
    bool lineHoldsWatched() const noexcept { return mHoldsWatched; }

    // For a sink's steadyLines(p, e): hands each line of [p, e) to
    // `each(index, text)` exactly as line() would get it, lineOffset() and
    // lineHoldsWatched() set for it.
    template <class Each> void eachLine(const char* p, const char* e, Each&& each);

private:
    void takeLines(const char* p, const char* e);
    const char* skipToWanted(const char* p, const char* e, std::string_view wanted);
    // Sets mHoldsWatched for a line held in the carry.
    void watchIn(std::string_view text);
    // Sets lineOffset() and lineHoldsWatched() for the line [p, q) of the
    // chunk's whole lines [.., e). `hit` is the next place at or after the
    // previous line where `watched` stands (e: none); it moves on as needed.
    void placeLine(const char* p, const char* q, const char* e, std::string_view watched,
                   const char*& hit) noexcept {
        mLineStart = mFed + static_cast<std::uint64_t>(p - mChunk);
        if (hit < p)
            hit = findText(p, e, watched);
        // The text holds no break, so a place found lies in one line.
        mHoldsWatched =
            hit < q && static_cast<std::size_t>(hit - p) + watched.size() <= LineList::kMaxLineRead;
    }
    void handOn(std::string_view text) {
        mSink.line(mLine++, text.substr(0, LineList::kMaxLineRead));
    }

    LineSink& mSink;
    std::size_t mLine = 0;
    // Bytes fed before the current feed, the current feed's first byte, and
    // the starts of the line being handed on and of the open line.
    std::uint64_t mFed = 0;
    const char* mChunk = nullptr;
    std::uint64_t mLineStart = 0;
    std::uint64_t mOpenStart = 0;
    std::uint64_t mNulLine = 0;
    bool mHoldsWatched = false;
    // The start of a line that the chunk did not end (its first
    // LineList::kMaxLineRead bytes) and whether there is such a line.
    std::string mCarry;
    bool mOpenLine = false;
    bool mSkipLf = false;
    bool mEnded = false;
    bool mFinished = false;
};

template <class Each> void LineStream::eachLine(const char* p, const char* e, Each&& each) {
    BreakFinder breaks(e);
    const std::string_view watched = mSink.watched();
    const char* hit = watched.empty() ? e : findText(p, e, watched);
    while (p < e) {
        const char* q = breaks.next(p);
        placeLine(p, q, e, watched, hit);
        const auto length = static_cast<std::size_t>(q - p);
        each(mLine++, std::string_view(p, std::min(length, LineList::kMaxLineRead)));
        p = q + 1;
        if (*q == '\r' && p < e && *p == '\n')
            ++p;
    }
}

// Reads the file through `stream` in chunks, from byte `from` on, until the
// stream stops or the file ends, and returns what the file was when opened.
// Throws UserError "Cannot open file ..." when the file cannot be opened or
// read (a folder included).
os::FileStamp streamFile(const std::string& path, LineStream& stream, std::uint64_t from = 0);

// The same through a file already open, from where it stands.
void streamFile(FileReader& file, LineStream& stream);
