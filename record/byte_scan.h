// The reader's bulk paths, as pure functions of 64 bytes of input: the
// classes of those bytes as bit masks (bit i for byte i), and the marks of a
// record found from the masks. The one-byte rules they agree with are
// `is_blank` here, and the reader's character-by-character calls.
//
// The SSE2 code of the classification is the only machine-specific code of
// the reader; every other function here is plain C++ on 64-bit words.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace record {

// Space, tab, line feed, vertical tab, form feed and carriage return.
constexpr std::array<bool, 256> blank_bytes = [] {
    std::array<bool, 256> table{};
    for (unsigned char c : {' ', '\t', '\n', '\v', '\f', '\r'}) table[c] = true;
    return table;
}();

constexpr bool is_blank(unsigned char c) { return blank_bytes[c]; }

// Eight bytes at a time, as the bytes of a 64-bit word with the first byte
// lowest. Each of these gives the high bit of every byte that is of its
// kind, exactly, with no carry from one byte into the next.
constexpr std::uint64_t low_bits = 0x0101010101010101ULL;
constexpr std::uint64_t high_bits = 0x8080808080808080ULL;

constexpr std::uint64_t byte_swap(std::uint64_t word) {
    std::uint64_t swapped = 0;
    for (int i = 0; i < 8; ++i) swapped = (swapped << 8) | ((word >> (8 * i)) & 0xff);
    return swapped;
}

constexpr std::uint64_t bytes_equal(std::uint64_t word, unsigned char c) {
    const std::uint64_t x = word ^ (low_bits * c);
    return ~(((x & ~high_bits) + ~high_bits) | x) & high_bits;
}

// The blanks: space, and tab to carriage return (0x09 to 0x0d).
constexpr std::uint64_t blank_bytes_of(std::uint64_t word) {
    const std::uint64_t low7 = word & ~high_bits;
    const std::uint64_t from_tab = low7 + low_bits * (0x80 - 0x09);  // high bit: low7 >= 0x09
    const std::uint64_t past_cr = low7 + low_bits * (0x80 - 0x0e);   // high bit: low7 >= 0x0e
    const std::uint64_t control = from_tab & ~past_cr & ~word & high_bits;
    return control | bytes_equal(word, ' ');
}

// Eight bytes from memory at `p`, the first one lowest; reads exactly those.
inline std::uint64_t load_word(const unsigned char* p) {
    std::uint64_t word;
    std::memcpy(&word, p, 8);
    if constexpr (std::endian::native == std::endian::big) word = byte_swap(word);
    return word;
}

// One bit per byte of 64: bit i stands for byte i.
struct byte_classes {
    std::uint64_t slash;
    std::uint64_t blank;
    std::uint64_t line_feed;
};

// The classes of the 64 bytes at `p`, eight words at a time, for any
// machine; reads exactly those 64 bytes.
inline byte_classes classify_64_words(const unsigned char* p) {
    // Gathers the high bit of each byte of a word into the low eight bits.
    auto gather = [](std::uint64_t high) { return ((high >> 7) * 0x0102040810204080ULL) >> 56; };
    byte_classes classes{0, 0, 0};
    for (int i = 0; i < 8; ++i) {
        const std::uint64_t word = load_word(p + 8 * i);
        classes.slash |= gather(bytes_equal(word, '/')) << (8 * i);
        classes.blank |= gather(blank_bytes_of(word)) << (8 * i);
        classes.line_feed |= gather(bytes_equal(word, '\n')) << (8 * i);
    }
    return classes;
}

// The classes of the 64 bytes at `p`, as classify_64_words gives them;
// reads exactly those 64 bytes.
#if defined(__SSE2__)
inline byte_classes classify_64(const unsigned char* p) {
    const __m128i slash = _mm_set1_epi8('/');
    const __m128i space = _mm_set1_epi8(' ');
    const __m128i line_feed = _mm_set1_epi8('\n');
    // Tab to carriage return (0x09 to 0x0d) moved to the bottom of the
    // signed bytes, -128 to -124, where one comparison finds them.
    const __m128i to_bottom = _mm_set1_epi8(static_cast<char>(0x80 - 0x09));
    const __m128i above_cr = _mm_set1_epi8(static_cast<char>(-128 + 5));
    byte_classes classes{0, 0, 0};
    for (int i = 0; i < 4; ++i) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i));
        const __m128i control = _mm_cmpgt_epi8(above_cr, _mm_add_epi8(bytes, to_bottom));
        const __m128i blank = _mm_or_si128(control, _mm_cmpeq_epi8(bytes, space));
        const auto slash_bits = static_cast<std::uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, slash)));
        const auto blank_bits = static_cast<std::uint16_t>(_mm_movemask_epi8(blank));
        const auto line_feed_bits = static_cast<std::uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, line_feed)));
        classes.slash |= std::uint64_t{slash_bits} << (16 * i);
        classes.blank |= std::uint64_t{blank_bits} << (16 * i);
        classes.line_feed |= std::uint64_t{line_feed_bits} << (16 * i);
    }
    return classes;
}
#else
inline byte_classes classify_64(const unsigned char* p) { return classify_64_words(p); }
#endif

// The bits from bit `start` up (start below 64).
constexpr std::uint64_t from_bit(int start) { return ~std::uint64_t{0} << start; }

// The bits below the lowest set bit of `limit`: all 64 when limit is 0.
constexpr std::uint64_t below_lowest(std::uint64_t limit) { return (limit & (0 - limit)) - 1; }

// The set bits of `bits` from its `n`th lowest on (n from 1): the lowest
// of them is the nth; 0 when fewer than n bits are set.
constexpr std::uint64_t from_nth_bit(std::uint64_t bits, int n) {
    for (int k = 1; k < n; ++k) bits &= bits - 1;
    return bits;
}

// The eighth '/', the one that ends a board field, among the `slash` bits
// below the lowest bit of `limit` (all of them when limit is 0): the slash
// bits from the eighth on, so that the lowest is the eighth; 0 when there
// are fewer than eight. With the blanks as the limit, that is a field with
// no blank before its end.
constexpr std::uint64_t eighth_slash_before(std::uint64_t slash, std::uint64_t limit) {
    return from_nth_bit(slash & below_lowest(limit), 8);
}

// Where the rest of a record lies in 64 bytes, by byte: the side character
// and the move token after it.
struct rest_marks {
    int side;         // the side character
    int token_begin;  // the token's first byte
    int token_end;    // the blank after the token
};

// The rest of a record from byte `start` (below 64) of 64 bytes whose
// classes these are: the side character is the first non-blank from there,
// and the token the run of non-blanks after it. The side and the token's
// first byte must come before the lowest bit of `stop` (anywhere in the 64
// bytes when stop is 0), and the token's end must lie in these bytes: then
// the result is true, with `marks`. Otherwise it is false, and the marks
// are not set. With the line feeds as the stop, that is a rest within the
// line that starts there.
constexpr bool find_rest_marks(const byte_classes& classes, int start, std::uint64_t stop, rest_marks& marks) {
    const std::uint64_t data = ~classes.blank & from_bit(start) & below_lowest(stop & from_bit(start));
    const std::uint64_t after_side = data & (data - 1);
    if (after_side == 0) return false;
    const int token_begin = std::countr_zero(after_side);
    // A blank ends the token, at the stop at the latest when the stop is a
    // blank.
    const std::uint64_t token_ends = classes.blank & from_bit(token_begin);
    if (token_ends == 0) return false;
    marks = {std::countr_zero(data), token_begin, std::countr_zero(token_ends)};
    return true;
}

// The line feed that ends the line of a token found by find_rest_marks: the
// first at or after the token's end, or 64 when it lies further on.
constexpr int line_end_after(const byte_classes& classes, const rest_marks& marks) {
    return std::countr_zero(classes.line_feed & from_bit(marks.token_end));
}

// The positions of a move token that are kept: 0 to 6.
constexpr int kept_token_bytes = 7;

// A move token's kept positions as the bytes of a word, the first lowest:
// the first `length` bytes of `word` (which holds the token's first eight),
// at most kept_token_bytes of them, and NUL bytes after them.
constexpr std::uint64_t token_word(std::uint64_t word, int length) {
    const int kept = length < kept_token_bytes ? length : kept_token_bytes;
    return word & ((std::uint64_t{1} << (8 * kept)) - 1);
}

// The move of a token word: from-file, from-rank, to-file, to-rank as four
// bytes, the first lowest. Positions 1 and 2 are the from-square; the
// to-square is at 5 and 6 when position 3 is a lowercase 'x', and at 3 and
// 4 otherwise.
constexpr std::uint32_t move_squares_of(std::uint64_t token) {
    // Chosen by shift rather than by a branch: captures come and go at
    // random in a list.
    const unsigned to = (token >> 24 & 0xff) == 'x' ? 5 : 3;
    return static_cast<std::uint32_t>((token >> 8 & 0xffff) | (token >> (8 * to) & 0xffff) << 16);
}

}  // namespace record
