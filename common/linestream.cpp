#include "common/linestream.h"

#include "common/bytesearch.h"
#include "common/filereader.h"
#include "common/linelist.h"
#include "common/os/identity.h"

#include <algorithm>
#include <cstring>

void LineSink::steadyLines(LineStream& stream, const char* p, const char* e) {
    stream.eachLine(p, e, [this](std::size_t index, std::string_view text) { line(index, text); });
}

bool LineStream::feed(std::string_view bytes) {
    if (mEnded || mSink.satisfied())
        return false;
    const char* p = bytes.data();
    const char* e = p + bytes.size();
    mChunk = p;
    if (const void* nul = std::memchr(p, '\0', bytes.size())) {
        e = static_cast<const char*>(nul);
        mEnded = true;
    }
    if (mSkipLf && p < e) {
        mSkipLf = false;
        if (*p == '\n')
            ++p;
    }
    if (p < e) {
        const char* tail = p;
        if (const char* last = lastBreak(p, e)) {
            tail = last + 1;
            // Its LF, if any, starts the next chunk.
            if (*last == '\r' && tail == e)
                mSkipLf = true;
            takeLines(p, tail);
        }
        if (tail < e && !mSink.satisfied()) {
            if (!mOpenLine)
                mOpenStart = mFed + static_cast<std::uint64_t>(tail - mChunk);
            mOpenLine = true;
            const std::size_t room =
                LineList::kMaxLineRead - std::min(LineList::kMaxLineRead, mCarry.size());
            mCarry.append(tail, std::min(room, static_cast<std::size_t>(e - tail)));
        }
    }
    mFed += bytes.size();
    if (mEnded) {
        // Every line before the NUL's has been counted unless the sink
        // stopped reading first.
        if (!mSink.satisfied())
            mNulLine = mLine + 1;
        finish();
    }
    return !mEnded && !mSink.satisfied();
}

void LineStream::finish() {
    if (mFinished)
        return;
    mFinished = mEnded = true;
    if (mOpenLine && !mSink.satisfied()) {
        mLineStart = mOpenStart;
        watchIn(mCarry);
        handOn(mCarry);
    }
    mOpenLine = false;
    mCarry.clear();
    mSink.finished();
}

void LineStream::watchIn(std::string_view text) {
    const std::string_view watched = mSink.watched();
    if (watched.empty())
        return;
    const std::string_view read = text.substr(0, LineList::kMaxLineRead);
    mHoldsWatched =
        findText(read.data(), read.data() + read.size(), watched) != read.data() + read.size();
}

// [p, e) ends with a break, so every line in it is whole; the first one
// continues the line that the previous chunk left open.
void LineStream::takeLines(const char* p, const char* e) {
    BreakFinder breaks(e);
    const std::string_view watched = mSink.watched();
    // Searched for on the first line that is no carry.
    const char* hit = nullptr;
    while (p < e && !mSink.satisfied()) {
        if (!mOpenLine && mSink.steady()) {
            mSink.steadyLines(*this, p, e);
            return;
        }
        if (!mOpenLine) {
            const std::string_view wanted = mSink.wantedOnly();
            if (!wanted.empty()) {
                p = skipToWanted(p, e, wanted);
                if (p == e)
                    break;
            }
        }
        const char* q = breaks.next(p);
        const std::string_view piece(p, static_cast<std::size_t>(q - p));
        if (mOpenLine) {
            const std::size_t room =
                LineList::kMaxLineRead - std::min(LineList::kMaxLineRead, mCarry.size());
            mCarry.append(piece.substr(0, room));
            mOpenLine = false;
            mLineStart = mOpenStart;
            watchIn(mCarry);
            handOn(mCarry);
            mCarry.clear();
        } else {
            if (!hit)
                hit = watched.empty() ? e : findText(p, e, watched);
            placeLine(p, q, e, watched, hit);
            handOn(piece);
        }
        p = q + 1;
        if (*q == '\r' && p < e && *p == '\n')
            ++p;
    }
}

// Passes over the lines before the first one that holds `wanted` and
// returns where that line starts (or `e`). Whether the text lies within the
// line's first LineList::kMaxLineRead bytes is the sink's question: that
// line is handed on either way.
const char* LineStream::skipToWanted(const char* p, const char* e, std::string_view wanted) {
    const char* hit = findText(p, e, wanted);
    const char* start = e;
    if (hit != e) {
        const char* before = lastBreak(p, hit);
        start = before ? before + 1 : p;
    }
    mLine += countBreaks(p, start);
    return start;
}

os::FileStamp streamFile(const std::string& path, LineStream& stream, std::uint64_t from) {
    FileReader file(path);
    const os::FileStamp opened = file.stamp();
    if (from > 0)
        file.seek(from);
    streamFile(file, stream);
    return opened;
}

void streamFile(FileReader& file, LineStream& stream) {
    for (;;) {
        const std::string_view chunk = file.next();
        if (chunk.empty())
            break;
        if (!stream.feed(chunk))
            return;
    }
    stream.finish();
}
