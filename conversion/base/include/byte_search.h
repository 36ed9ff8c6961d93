#pragma once
// The core's own searches of a page file's bytes: where the next line ends
// (a CR or an LF, found in one pass) and where a byte first stands, with no
// call into the C library. They run several times for every line, and the C
// library is not always fast at them: the memchr Wine gives a Windows
// program looks at a byte per step, and searching for CR and LF apart reads
// every byte twice.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>

#if defined(__SSE2__)
#include <emmintrin.h>
#elif defined(__wasm_simd128__)
#include <wasm_simd128.h>
#endif

namespace qel {
namespace detail {

// Eight bytes at a time, in any C++: where a byte is CR, the same byte of
// `w ^ CRs` is zero, and a zero byte is the one whose high bit borrowing
// one from each byte sets while it was clear.
inline std::size_t find_line_end_words(const char* p, std::size_t n) {
    constexpr std::uint64_t kOnes = 0x0101010101010101u;
    constexpr std::uint64_t kHighs = 0x8080808080808080u;
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        std::uint64_t w = 0;
        std::memcpy(&w, p + i, 8);
        const std::uint64_t cr = w ^ (kOnes * '\r');
        const std::uint64_t lf = w ^ (kOnes * '\n');
        if ((((cr - kOnes) & ~cr) | ((lf - kOnes) & ~lf)) & kHighs) break;
    }
    for (; i < n; ++i)
        if (p[i] == '\r' || p[i] == '\n') return i;
    return n;
}

#if defined(__SSE2__)
using Lanes = __m128i;
inline std::uint64_t lane_bits(Lanes hits) {
    return static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(hits)));
}
inline Lanes lanes_or(Lanes a, Lanes b) { return _mm_or_si128(a, b); }
#elif defined(__wasm_simd128__)
using Lanes = v128_t;
inline std::uint64_t lane_bits(Lanes hits) {
    return static_cast<std::uint64_t>(wasm_i8x16_bitmask(hits));
}
inline Lanes lanes_or(Lanes a, Lanes b) { return wasm_v128_or(a, b); }
#endif

#if defined(__SSE2__) || defined(__wasm_simd128__)
// The first byte `hits_in(at)` marks in p[at, at + 16), from `i` on: sixty-four
// bytes at a time with one test for all four, then sixteen. Nothing when none
// is marked before the last sixteen bytes; `i` is then where the rest starts.
template <typename HitsIn>
inline std::optional<std::size_t> first_hit(std::size_t n, std::size_t& i, HitsIn hits_in) {
    for (; i + 64 <= n; i += 64) {
        const Lanes a = hits_in(i);
        const Lanes b = hits_in(i + 16);
        const Lanes c = hits_in(i + 32);
        const Lanes d = hits_in(i + 48);
        if (lane_bits(lanes_or(lanes_or(a, b), lanes_or(c, d))) == 0) continue;
        const std::uint64_t hits =
            lane_bits(a) | lane_bits(b) << 16 | lane_bits(c) << 32 | lane_bits(d) << 48;
        return i + static_cast<std::size_t>(__builtin_ctzll(hits));
    }
    for (; i + 16 <= n; i += 16)
        if (const auto hits = lane_bits(hits_in(i)); hits != 0)
            return i + static_cast<std::size_t>(__builtin_ctzll(hits));
    return std::nullopt;
}
#endif

#if defined(__SSE2__)
// Sixteen bytes at a time where every x86-64 processor can, and a long line
// sixty-four at a time, with one test for all four.
inline std::size_t find_line_end_sse2(const char* p, std::size_t n) {
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    const auto ends_in = [&](std::size_t at) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at));
        return _mm_or_si128(_mm_cmpeq_epi8(bytes, cr), _mm_cmpeq_epi8(bytes, lf));
    };
    // Most lines are short: the first sixteen bytes alone first.
    if (n >= 16) {
        if (const auto hits = lane_bits(ends_in(0)); hits != 0)
            return static_cast<std::size_t>(__builtin_ctzll(hits));
    }
    std::size_t i = n >= 16 ? 16 : 0;
    if (const auto at = first_hit(n, i, ends_in)) return *at;
    return i + find_line_end_words(p + i, n - i);
}
#endif

// The same for the bytes that shape a line of a section: CR, LF, '=' and
// the zero byte that ends a name or a value.
inline std::size_t find_line_mark_words(const char* p, std::size_t n) {
    constexpr std::uint64_t kOnes = 0x0101010101010101u;
    constexpr std::uint64_t kHighs = 0x8080808080808080u;
    const auto has_zero = [](std::uint64_t x) { return (x - kOnes) & ~x; };
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        std::uint64_t w = 0;
        std::memcpy(&w, p + i, 8);
        if ((has_zero(w) | has_zero(w ^ (kOnes * '\r')) | has_zero(w ^ (kOnes * '\n')) |
             has_zero(w ^ (kOnes * '='))) &
            kHighs)
            break;
    }
    for (; i < n; ++i)
        if (p[i] == '\r' || p[i] == '\n' || p[i] == '=' || p[i] == '\0') return i;
    return n;
}

#if defined(__SSE2__)
inline std::size_t find_line_mark_sse2(const char* p, std::size_t n) {
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i equals = _mm_set1_epi8('=');
    const __m128i zero = _mm_setzero_si128();
    const auto marks_in = [&](std::size_t at) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at));
        return _mm_or_si128(
            _mm_or_si128(_mm_cmpeq_epi8(bytes, cr), _mm_cmpeq_epi8(bytes, lf)),
            _mm_or_si128(_mm_cmpeq_epi8(bytes, equals), _mm_cmpeq_epi8(bytes, zero)));
    };
    std::size_t i = 0;
    // A name and most values end within their first sixteen bytes or so.
    for (; i + 16 <= n && i < 32; i += 16)
        if (const auto hits = lane_bits(marks_in(i)); hits != 0)
            return i + static_cast<std::size_t>(__builtin_ctzll(hits));
    if (const auto at = first_hit(n, i, marks_in)) return *at;
    return i + find_line_mark_words(p + i, n - i);
}
#endif

#if defined(__wasm_simd128__)
// The same two searches sixteen bytes at a time in WebAssembly (SIMD128), in
// the same steps as the SSE2 ones above: a word at a time, the module took
// about a quarter more instructions to convert a large file. Loads stay
// within p[0, n): a load past the end could fall off the module's memory.
inline std::size_t find_line_end_simd128(const char* p, std::size_t n) {
    const v128_t cr = wasm_i8x16_splat('\r');
    const v128_t lf = wasm_i8x16_splat('\n');
    const auto ends_in = [&](std::size_t at) {
        const v128_t bytes = wasm_v128_load(p + at);
        return wasm_v128_or(wasm_i8x16_eq(bytes, cr), wasm_i8x16_eq(bytes, lf));
    };
    if (n >= 16) {
        if (const auto hits = lane_bits(ends_in(0)); hits != 0)
            return static_cast<std::size_t>(__builtin_ctzll(hits));
    }
    std::size_t i = n >= 16 ? 16 : 0;
    if (const auto at = first_hit(n, i, ends_in)) return *at;
    return i + find_line_end_words(p + i, n - i);
}

inline std::size_t find_line_mark_simd128(const char* p, std::size_t n) {
    const v128_t cr = wasm_i8x16_splat('\r');
    const v128_t lf = wasm_i8x16_splat('\n');
    const v128_t equals = wasm_i8x16_splat('=');
    const v128_t zero = wasm_i8x16_splat(0);
    const auto marks_in = [&](std::size_t at) {
        const v128_t bytes = wasm_v128_load(p + at);
        return wasm_v128_or(wasm_v128_or(wasm_i8x16_eq(bytes, cr), wasm_i8x16_eq(bytes, lf)),
                            wasm_v128_or(wasm_i8x16_eq(bytes, equals), wasm_i8x16_eq(bytes, zero)));
    };
    std::size_t i = 0;
    for (; i + 16 <= n && i < 32; i += 16)
        if (const auto hits = lane_bits(marks_in(i)); hits != 0)
            return i + static_cast<std::size_t>(__builtin_ctzll(hits));
    if (const auto at = first_hit(n, i, marks_in)) return *at;
    return i + find_line_mark_words(p + i, n - i);
}
#endif

inline std::size_t find_byte_words(const char* p, std::size_t n, char c) {
    constexpr std::uint64_t kOnes = 0x0101010101010101u;
    constexpr std::uint64_t kHighs = 0x8080808080808080u;
    const std::uint64_t pattern = kOnes * static_cast<unsigned char>(c);
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        std::uint64_t w = 0;
        std::memcpy(&w, p + i, 8);
        const std::uint64_t x = w ^ pattern;
        if (((x - kOnes) & ~x & kHighs) != 0) break;
    }
    for (; i < n; ++i)
        if (p[i] == c) return i;
    return n;
}

#if defined(__SSE2__)
inline std::size_t find_byte_sse2(const char* p, std::size_t n, char c) {
    const __m128i wanted = _mm_set1_epi8(c);
    std::size_t i = 0;
    for (; i + 16 <= n; i += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        const int hits = _mm_movemask_epi8(_mm_cmpeq_epi8(bytes, wanted));
        if (hits != 0)
            return i + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(hits)));
    }
    return i + find_byte_words(p + i, n - i, c);
}
#endif

}  // namespace detail

// The offset of the first CR or LF in p[0, n), or n when there is none.
inline std::size_t find_line_end(const char* p, std::size_t n) {
#if defined(__SSE2__)
    return detail::find_line_end_sse2(p, n);
#elif defined(__wasm_simd128__)
    return detail::find_line_end_simd128(p, n);
#else
    return detail::find_line_end_words(p, n);
#endif
}

// The offset of the first CR, LF, '=' or zero byte in p[0, n), or n: one
// pass finds where a line's name ends and whether it holds a zero byte.
inline std::size_t find_line_mark(const char* p, std::size_t n) {
#if defined(__SSE2__)
    return detail::find_line_mark_sse2(p, n);
#elif defined(__wasm_simd128__)
    return detail::find_line_mark_simd128(p, n);
#else
    return detail::find_line_mark_words(p, n);
#endif
}

// The offset of the first `c` in p[0, n), or n when there is none. The C
// library's own where it is fast (glibc's looks at 32 bytes a step); ours
// where the build says it is not (QELCONV_OWN_BYTE_SEARCH: Windows).
inline std::size_t find_byte(const char* p, std::size_t n, char c) {
#if defined(QELCONV_OWN_BYTE_SEARCH) && defined(__SSE2__)
    return detail::find_byte_sse2(p, n, c);
#elif defined(QELCONV_OWN_BYTE_SEARCH)
    return detail::find_byte_words(p, n, c);
#else
    const void* hit = std::memchr(p, c, n);
    return hit ? static_cast<std::size_t>(static_cast<const char*>(hit) - p) : n;
#endif
}

}  // namespace qel
