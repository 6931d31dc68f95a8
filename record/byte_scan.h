// Classes of bytes found many at a time, for the reader's fast paths: the
// blanks, the line feeds and the '/' characters of 64 bytes of input as bit
// masks.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace record {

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

// Eight bytes from memory, the first one lowest.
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

// Eight words at a time, for any machine.
inline byte_classes classify_64_words(const unsigned char* p) {
    // Gathers the high bit of each byte of a word into the low eight bits.
    auto gather = [](std::uint64_t high) {
        return ((high >> 7) * 0x0102040810204080ULL) >> 56;
    };
    byte_classes classes{0, 0, 0};
    for (int i = 0; i < 8; ++i) {
        const std::uint64_t word = load_word(p + 8 * i);
        classes.slash |= gather(bytes_equal(word, '/')) << (8 * i);
        classes.blank |= gather(blank_bytes_of(word)) << (8 * i);
        classes.line_feed |= gather(bytes_equal(word, '\n')) << (8 * i);
    }
    return classes;
}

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

}  // namespace record
