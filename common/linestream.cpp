#include "common/linestream.h"

#include "common/filereader.h"

#include <algorithm>
#include <cstring>
#include <functional>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

const char* findByte(const char* p, const char* e, char c) {
    const void* hit = std::memchr(p, c, static_cast<std::size_t>(e - p));
    return hit ? static_cast<const char*>(hit) : e;
}

// The last CR or LF in [p, e), or null.
const char* lastBreak(const char* p, const char* e) {
    const auto n = static_cast<std::size_t>(e - p);
#if defined(__GLIBC__)
    const auto* cr = static_cast<const char*>(::memrchr(p, '\r', n));
    const auto* lf = static_cast<const char*>(::memrchr(p, '\n', n));
    return std::max(cr, lf, std::less<>());
#else
    const std::size_t at = std::string_view(p, n).find_last_of("\r\n");
    return at == std::string_view::npos ? nullptr : p + at;
#endif
}

const char* findText(const char* p, const char* e, std::string_view text) {
#if defined(__GLIBC__)
    // glibc's search runs several times faster than a generic one on these
    // blank-heavy texts.
    const void* hit = ::memmem(p, static_cast<std::size_t>(e - p), text.data(), text.size());
    return hit ? static_cast<const char*>(hit) : e;
#else
    const std::size_t at = std::string_view(p, static_cast<std::size_t>(e - p)).find(text);
    return at == std::string_view::npos ? e : p + at;
#endif
}

// Breaks in [p, e), which starts at a line start and holds whole lines: a CR
// LF counts once, so the count is every CR and LF less every LF after a CR.
std::size_t countBreaks(const char* p, const char* e) {
    std::size_t breaks = 0;
    const char* const begin = p;
#if defined(__SSE2__)
    // Byte counters summed every 255 blocks, before they can overflow; the
    // LF-after-CR test reads each block once more, one byte back.
    if (e - p > 16) {
        const __m128i crs = _mm_set1_epi8('\r');
        const __m128i lfs = _mm_set1_epi8('\n');
        const __m128i zero = _mm_setzero_si128();
        p += 1;
        while (e - p >= 16) {
            __m128i counts = zero;
            for (int block = 0; block < 255 && e - p >= 16; ++block, p += 16) {
                const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
                const __m128i before = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p - 1));
                const __m128i cr = _mm_cmpeq_epi8(v, crs);
                const __m128i lf = _mm_cmpeq_epi8(v, lfs);
                const __m128i pair = _mm_and_si128(lf, _mm_cmpeq_epi8(before, crs));
                // Each test gives -1 per byte: CR and LF add one, a pair takes it back.
                counts = _mm_sub_epi8(counts, _mm_or_si128(cr, _mm_andnot_si128(pair, lf)));
            }
            const __m128i sums = _mm_sad_epu8(counts, zero);
            breaks += static_cast<std::size_t>(_mm_cvtsi128_si32(sums)) +
                      static_cast<std::size_t>(_mm_extract_epi16(sums, 4));
        }
        // The first byte, which the blocks did not count: a break unless it
        // is an LF after a CR, which cannot be at a line start.
        breaks += *begin == '\r' || *begin == '\n';
    }
#endif
    for (; p < e; ++p) {
        if (*p == '\n' && p > begin && p[-1] == '\r')
            continue;
        breaks += *p == '\r' || *p == '\n';
    }
    return breaks;
}

} // namespace

bool LineStream::feed(std::string_view bytes) {
    if (mEnded || mSink.satisfied())
        return false;
    const char* p = bytes.data();
    const char* e = p + bytes.size();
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
            mOpenLine = true;
            const std::size_t room = kMaxLineRead - std::min(kMaxLineRead, mCarry.size());
            mCarry.append(tail, std::min(room, static_cast<std::size_t>(e - tail)));
        }
    }
    if (mEnded)
        finish();
    return !mEnded && !mSink.satisfied();
}

void LineStream::finish() {
    if (mFinished)
        return;
    mFinished = mEnded = true;
    if (mOpenLine && !mSink.satisfied())
        handOn(mCarry);
    mOpenLine = false;
    mCarry.clear();
    mSink.finished();
}

void LineStream::handOn(std::string_view text) {
    mSink.line(mLine++, text.substr(0, kMaxLineRead));
}

// [p, e) ends with a break, so every line in it is whole; the first one
// continues the line that the previous chunk left open.
void LineStream::takeLines(const char* p, const char* e) {
    const char* nextCr = nullptr;
    const char* nextLf = nullptr;
    while (p < e && !mSink.satisfied()) {
        if (!mOpenLine) {
            const std::string_view wanted = mSink.wantedOnly();
            if (!wanted.empty()) {
                p = skipToWanted(p, e, wanted);
                if (p == e)
                    break;
            }
        }
        if (nextCr < p)
            nextCr = findByte(p, e, '\r');
        if (nextLf < p)
            nextLf = findByte(p, e, '\n');
        const char* q = std::min(nextCr, nextLf);
        const std::string_view piece(p, static_cast<std::size_t>(q - p));
        if (mOpenLine) {
            const std::size_t room = kMaxLineRead - std::min(kMaxLineRead, mCarry.size());
            mCarry.append(piece.substr(0, room));
            mOpenLine = false;
            handOn(mCarry);
            mCarry.clear();
        } else {
            handOn(piece);
        }
        p = q + 1;
        if (*q == '\r' && p < e && *p == '\n')
            ++p;
    }
}

// Passes over the lines before the first one that holds `wanted` and
// returns where that line starts (or `e`). Whether the text lies within the
// line's first kMaxLineRead bytes is the sink's question: that line is
// handed on either way.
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

void streamFile(const std::string& path, LineStream& stream) {
    FileReader file(path);
    for (;;) {
        const std::string_view chunk = file.next();
        if (chunk.empty())
            break;
        if (!stream.feed(chunk))
            return;
    }
    stream.finish();
}
