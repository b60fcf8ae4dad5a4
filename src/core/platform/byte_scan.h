#pragma once

#include <bit>
#include <cstddef>

#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
#include <emmintrin.h>
#define TULVEX_SCAN_SSE2 1
#endif

// Searches over the bytes of a line. The lines of a source file are short
// (thirty to sixty bytes), so a library search pays its setup on every call
// for a handful of bytes; these look at sixteen bytes a step, inline, and
// never read outside [begin, end).
namespace tulvex {

namespace scan {

// One byte at a time; the reference for the wide forms, and the tail of them.
inline const char* FindLineEndBytewise(const char* p, const char* end) {
    for (; p < end; ++p)
        if (*p == '\r' || *p == '\n') return p;
    return end;
}

inline const char* FindByteBytewise(const char* p, const char* end, char byte) {
    for (; p < end; ++p)
        if (*p == byte) return p;
    return end;
}

#ifdef TULVEX_SCAN_SSE2
inline unsigned MatchMask(__m128i block, __m128i byte) {
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, byte)));
}

inline __m128i Load(const char* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }

// The last bytes of a range of at least sixteen are taken with one load
// that ends at `end` and reaches back over bytes already looked at, whose
// matches are masked off.
inline const char* FindLineEndWide(const char* begin, const char* end) {
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    const char* p = begin;
    for (; end - p >= 16; p += 16) {
        const __m128i block = Load(p);
        if (const unsigned mask = MatchMask(block, cr) | MatchMask(block, lf)) return p + std::countr_zero(mask);
    }
    if (p == end || end - begin < 16) return FindLineEndBytewise(p, end);
    const __m128i block = Load(end - 16);
    const unsigned seen = 16 - static_cast<unsigned>(end - p);
    const unsigned mask = (MatchMask(block, cr) | MatchMask(block, lf)) >> seen;
    return mask ? p + std::countr_zero(mask) : end;
}

inline const char* FindByteWide(const char* begin, const char* end, char byte) {
    const __m128i sought = _mm_set1_epi8(byte);
    const char* p = begin;
    for (; end - p >= 16; p += 16)
        if (const unsigned mask = MatchMask(Load(p), sought)) return p + std::countr_zero(mask);
    if (p == end || end - begin < 16) return FindByteBytewise(p, end, byte);
    const unsigned seen = 16 - static_cast<unsigned>(end - p);
    const unsigned mask = MatchMask(Load(end - 16), sought) >> seen;
    return mask ? p + std::countr_zero(mask) : end;
}
#endif

}  // namespace scan

// The first CR or LF in [begin, end), or end.
inline const char* FindLineEnd(const char* begin, const char* end) {
#ifdef TULVEX_SCAN_SSE2
    return scan::FindLineEndWide(begin, end);
#else
    return scan::FindLineEndBytewise(begin, end);
#endif
}

// The first `byte` in [begin, end), or end.
inline const char* FindByte(const char* begin, const char* end, char byte) {
#ifdef TULVEX_SCAN_SSE2
    return scan::FindByteWide(begin, end, byte);
#else
    return scan::FindByteBytewise(begin, end, byte);
#endif
}

}  // namespace tulvex
