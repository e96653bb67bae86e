#pragma once

#include "common/textbuffer.h"

#include <cstddef>
#include <cstring>
#include <string_view>

// The byte searches under the line readers (LineList, LineStream). This is
// the one place that picks a faster kernel where the compiler or the C
// library offers one (SSE2, glibc's memrchr and memmem); every kernel gives
// the same answer as its portable fallback.

// The first `c` in [p, e), or `e`.
inline const char* findByte(const char* p, const char* e, char c) {
    const void* hit = std::memchr(p, c, static_cast<std::size_t>(e - p));
    return hit ? static_cast<const char*>(hit) : e;
}

// The line breaks of [p, e) in order: the next CR and the next LF found are
// kept, so that a text of many short lines is searched once for each.
class BreakFinder {
public:
    explicit BreakFinder(const char* e) noexcept
        : mEnd(e) {}
    // The first CR or LF at `p` or after it, or `e`; `p` only moves on.
    const char* next(const char* p) noexcept {
        if (mCr < p)
            mCr = findByte(p, mEnd, '\r');
        if (mLf < p)
            mLf = findByte(p, mEnd, '\n');
        return mCr < mLf ? mCr : mLf;
    }

private:
    const char* mEnd;
    const char* mCr = nullptr;
    const char* mLf = nullptr;
};

// The last CR or LF in [p, e), or null.
const char* lastBreak(const char* p, const char* e);

// The first place where `text` stands in [p, e), or `e`.
const char* findText(const char* p, const char* e, std::string_view text);

// Breaks in [p, e), which starts at a line start and holds whole lines: a CR
// LF counts once.
std::size_t countBreaks(const char* p, const char* e);

inline constexpr std::size_t kNotCrLf = static_cast<std::size_t>(-1);

// Checks whole 16-byte blocks of [base + pos, base + end) at once, as far as
// the machine can: a block is fine when every break in it is a CR LF (a CR
// in its last byte carries into the next block), and the offsets after its
// breaks go to `starts`. Returns where the blocks stopped (at a block
// holding a NUL, with fewer than 16 bytes left, or at `pos` where there is
// no such kernel), or kNotCrLf when a break there is no CR LF. The bytes
// from the returned place on are left to the caller.
std::size_t crLfBlocks(const char* base, std::size_t pos, std::size_t end, LineStarts& starts);
