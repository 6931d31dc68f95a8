// The bytes of PGN movetext that end a token: the blanks (space, and tab to
// carriage return) and the delimiters, which mean something of their own.
// The reader's byte classes are made from these lists; token_ends_16 finds
// the same bytes sixteen at a time, for its bulk path (tests/pgn2pos holds
// it to them on every byte).
#pragma once

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace pgn2pos {

inline constexpr unsigned char blank_bytes_of_pgn[] = {' ', '\t', '\n', '\v', '\f', '\r'};
inline constexpr unsigned char delimiter_bytes_of_pgn[] = {'{', '}', '(', ')', '[', ']', ';', '$'};

#if defined(__SSE2__)
#define PGN_HAS_TOKEN_ENDS_16 1

// Bit i set where byte i of the sixteen at `p` ends a token; reads exactly
// those sixteen bytes.
inline unsigned token_ends_16(const unsigned char* p) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    auto equal = [&](char c) { return _mm_cmpeq_epi8(bytes, _mm_set1_epi8(c)); };
    // x - from <= span, unsigned: the bytes from `from` to `from + span`.
    auto within = [&](char from, char span) {
        const __m128i x = _mm_sub_epi8(bytes, _mm_set1_epi8(from));
        return _mm_cmpeq_epi8(_mm_min_epu8(x, _mm_set1_epi8(span)), x);
    };
    // '[' and ']' are '{' and '}' but for bit 5, which no other byte that
    // becomes one of those two lacks.
    const __m128i folded = _mm_or_si128(bytes, _mm_set1_epi8(0x20));
    const __m128i braces =
        _mm_or_si128(_mm_cmpeq_epi8(folded, _mm_set1_epi8('{')), _mm_cmpeq_epi8(folded, _mm_set1_epi8('}')));
    const __m128i blanks = _mm_or_si128(equal(' '), within('\t', '\r' - '\t'));
    const __m128i others = _mm_or_si128(_mm_or_si128(within('(', 1), equal(';')), equal('$'));
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(blanks, braces), others)));
}
#endif

}  // namespace pgn2pos
