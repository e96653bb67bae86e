#pragma once

#include "common/textbuffer.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// The byte searches under the line readers (LineList, LineStream). This is
// the one place that picks a faster kernel where the compiler or the C
// library offers one (SSE2, glibc's memrchr and memmem); every kernel gives
// the same answer as its portable fallback.

// The first `c` in [p, e), or `e`.
inline const char* findByte(const char* p, const char* e, char c) {
    const void* hit = std::memchr(p, c, static_cast<std::size_t>(e - p));
    return hit ? static_cast<const char*>(hit) : e;
}

// The line breaks of [p, e) in order. Where SSE2 is there, 64 bytes are
// looked at together and the breaks found in them are kept, so a text of
// many short lines is read about once; elsewhere the next CR and the next
// LF found are kept.
class BreakFinder {
public:
    explicit BreakFinder(const char* e) noexcept
        : mEnd(e) {}
    // The first CR or LF at `p` or after it, or `e`; `p` only moves on.
    const char* next(const char* p) noexcept {
#if defined(__SSE2__) && (defined(__GNUC__) || defined(__clang__))
        if (p >= mBlock && static_cast<std::size_t>(p - mBlock) < 64) {
            const std::uint64_t left = mMask & (~std::uint64_t{0} << (p - mBlock));
            if (left != 0)
                return mBlock + __builtin_ctzll(left);
            p = mBlock + 64;
        }
        const __m128i cr = _mm_set1_epi8('\r');
        const __m128i lf = _mm_set1_epi8('\n');
        const auto breaks = [&](const char* q) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
            return static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(
                _mm_or_si128(_mm_cmpeq_epi8(bytes, cr), _mm_cmpeq_epi8(bytes, lf)))));
        };
        for (; mEnd - p >= 64; p += 64) {
            const std::uint64_t mask =
                breaks(p) | breaks(p + 16) << 16 | breaks(p + 32) << 32 | breaks(p + 48) << 48;
            if (mask != 0) {
                mBlock = p;
                mMask = mask;
                return p + __builtin_ctzll(mask);
            }
        }
        for (; p < mEnd; ++p)
            if (*p == '\r' || *p == '\n')
                return p;
        return mEnd;
#else
        if (mCr < p)
            mCr = findByte(p, mEnd, '\r');
        if (mLf < p)
            mLf = findByte(p, mEnd, '\n');
        return mCr < mLf ? mCr : mLf;
#endif
    }

private:
    const char* mEnd;
#if defined(__SSE2__) && (defined(__GNUC__) || defined(__clang__))
    // The last 64 bytes looked at (none yet: `mEnd`) and their breaks, one
    // bit each.
    const char* mBlock = mEnd;
    std::uint64_t mMask = 0;
#else
    const char* mCr = nullptr;
    const char* mLf = nullptr;
#endif
};

// The last CR or LF in [p, e), or null.
const char* lastBreak(const char* p, const char* e);

// The first place where `text` stands in [p, e), or `e`.
const char* findText(const char* p, const char* e, std::string_view text);
// findText by a chosen kernel, so that each can be checked: `wide` takes
// the 32-byte one where the processor has it (wideTextSearch()), else the
// 16-byte one.
const char* findTextBy(const char* p, const char* e, std::string_view text, bool wide);
bool wideTextSearch() noexcept;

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
