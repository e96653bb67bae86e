#include "common/bytesearch.h"

#include <algorithm>
#include <functional>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__SSE2__) && (defined(__x86_64__) || defined(__i386__))
#include <immintrin.h>
#endif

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

#if defined(__SSE2__)
namespace {

// Looks at 16 possible starts at once: a start is a candidate when the
// three text bytes around the text's first byte that differs from its
// first one all stand where they should (for the marker "      1   ": a
// blank, the 1 and a blank), and only a candidate is compared whole. On
// blank-heavy text this passes over most places without a comparison.
struct LookedAt {
    std::size_t before;
    std::size_t middle;
    std::size_t after;
};
LookedAt lookedAt(std::string_view text) noexcept {
    const std::size_t n = text.size();
    std::size_t middle = 1;
    while (middle + 1 < n && text[middle] == text[0])
        ++middle;
    return {middle - 1, middle, middle + 1 < n ? middle + 1 : middle};
}

const char* findTextBlocks(const char* p, const char* e, std::string_view text) {
    const std::size_t n = text.size();
    const LookedAt looked = lookedAt(text);
    const std::size_t before = looked.before;
    const std::size_t middle = looked.middle;
    const std::size_t after = looked.after;
    const __m128i wantBefore = _mm_set1_epi8(text[before]);
    const __m128i wantMiddle = _mm_set1_epi8(text[middle]);
    const __m128i wantAfter = _mm_set1_epi8(text[after]);
    const auto at = [](const char* q) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
    };
    const auto candidates = [&](const char* q) {
        return _mm_and_si128(_mm_and_si128(_mm_cmpeq_epi8(at(q + before), wantBefore),
                                           _mm_cmpeq_epi8(at(q + middle), wantMiddle)),
                             _mm_cmpeq_epi8(at(q + after), wantAfter));
    };
    const char* const last = e - n; // the last possible start
    const char* s = p;
    // Each block reads up to s + 15 + after, which lies before e. Four
    // blocks without a candidate are passed over with one test.
    while (s + 15 <= last) {
        if (s + 63 <= last) {
            const __m128i any = _mm_or_si128(_mm_or_si128(candidates(s), candidates(s + 16)),
                                             _mm_or_si128(candidates(s + 32), candidates(s + 48)));
            if (_mm_movemask_epi8(any) == 0) {
                s += 64;
                continue;
            }
        }
        for (unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(candidates(s))); mask != 0;
             mask &= mask - 1) {
            const char* start = s + __builtin_ctz(mask);
            if (std::memcmp(start, text.data(), n) == 0)
                return start;
        }
        s += 16;
    }
    for (; s <= last; ++s)
        if (std::memcmp(s, text.data(), n) == 0)
            return s;
    return e;
}

#if defined(__x86_64__) || defined(__i386__)
#define VELUNOR_WIDE_TEXT_SEARCH 1
// Starts among the 32 from q whose three looked-at bytes match.
__attribute__((target("avx2"), always_inline)) inline __m256i
wideCandidates(const char* q, const std::size_t (&offsets)[3], const __m256i (&wanted)[3]) {
    __m256i all = _mm256_set1_epi8(-1);
    for (int i = 0; i < 3; ++i)
        all = _mm256_and_si256(
            all,
            _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(q + offsets[i])),
                              wanted[i]));
    return all;
}

// The same search over 32 possible starts at once, for processors with
// AVX2 (asked for at run time); the last bytes go to the 16-byte kernel.
__attribute__((target("avx2"))) const char* findTextWide(const char* p, const char* e,
                                                         std::string_view text) {
    const std::size_t n = text.size();
    const LookedAt looked = lookedAt(text);
    const std::size_t before = looked.before;
    const std::size_t middle = looked.middle;
    const std::size_t after = looked.after;
    const std::size_t offsets[3] = {before, middle, after};
    const __m256i wanted[3] = {_mm256_set1_epi8(text[before]), _mm256_set1_epi8(text[middle]),
                               _mm256_set1_epi8(text[after])};
    const char* const last = e - n;
    const char* s = p;
    // Each block reads up to s + 31 + after, which lies before e.
    while (s + 31 <= last) {
        if (s + 127 <= last) {
            const __m256i any =
                _mm256_or_si256(_mm256_or_si256(wideCandidates(s, offsets, wanted),
                                                wideCandidates(s + 32, offsets, wanted)),
                                _mm256_or_si256(wideCandidates(s + 64, offsets, wanted),
                                                wideCandidates(s + 96, offsets, wanted)));
            if (_mm256_testz_si256(any, any)) {
                s += 128;
                continue;
            }
        }
        for (auto mask =
                 static_cast<unsigned>(_mm256_movemask_epi8(wideCandidates(s, offsets, wanted)));
             mask != 0; mask &= mask - 1) {
            const char* start = s + __builtin_ctz(mask);
            if (std::memcmp(start, text.data(), n) == 0)
                return start;
        }
        s += 32;
    }
    return findTextBlocks(s, e, text);
}
#endif

} // namespace
#endif

bool wideTextSearch() noexcept {
#if defined(VELUNOR_WIDE_TEXT_SEARCH) && (defined(__GNUC__) || defined(__clang__))
    static const bool wide = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return wide;
#else
    return false;
#endif
}

const char* findTextBy(const char* p, const char* e, std::string_view text, bool wide) {
#if defined(__SSE2__) && (defined(__GNUC__) || defined(__clang__))
    if (text.size() >= 3) {
        if (static_cast<std::size_t>(e - p) < text.size())
            return e;
#if defined(VELUNOR_WIDE_TEXT_SEARCH)
        if (wide && wideTextSearch())
            return findTextWide(p, e, text);
#endif
        return findTextBlocks(p, e, text);
    }
#endif
    (void)wide;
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

const char* findText(const char* p, const char* e, std::string_view text) {
    return findTextBy(p, e, text, true);
}

// The count is every CR and LF less every LF after a CR.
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

// A block is fine when its LF bits are its CR bits moved on by one. The scan
// then keeps up with reading the file.
std::size_t crLfBlocks(const char* base, std::size_t pos, std::size_t end, LineStarts& starts) {
#if defined(__SSE2__)
    const __m128i crs = _mm_set1_epi8('\r');
    const __m128i lfs = _mm_set1_epi8('\n');
    const __m128i nuls = _mm_setzero_si128();
    unsigned carry = 0;
    for (; pos + 16 <= end; pos += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(base + pos));
        if (_mm_movemask_epi8(_mm_cmpeq_epi8(v, nuls)) != 0)
            break;
        const auto cr = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, crs)));
        const auto lf = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, lfs)));
        if ((((cr << 1) & 0xFFFFu) | carry) != lf)
            return kNotCrLf;
        carry = cr >> 15;
        for (unsigned m = lf; m != 0; m &= m - 1)
            starts.push_back(
                static_cast<std::uint32_t>(pos + static_cast<std::size_t>(__builtin_ctz(m)) + 1));
    }
    if (carry != 0 && (pos >= end || base[pos] != '\n'))
        return kNotCrLf;
#else
    (void)base;
    (void)end;
    (void)starts;
#endif
    return pos;
}
