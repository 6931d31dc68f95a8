// The common board field decoded 16 characters at a time: a field held
// whole in memory, with fewer than 64 characters, every one of them a digit
// from '0' to '8', one of the letters KQRBNP in either case, or '/',
// together describing 64 squares. Anything else (the letters S and O, NUL
// squares, unknown characters, a wrong count) is declined, for the decoder
// of board.h to read a character at a time and say what is wrong.
//
// The SSE2 code here is the only machine-specific code of pos2tex.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "pos2tex/board.h"

namespace pos2tex {

// An entry's letter is the uppercase of the code, which differs from the
// lowercase in the case bit (0x20) alone, but a pawn's is a blank.
static_assert([] {
    for (int kind = king; kind < pawn; ++kind) {
        if (piece_letters[kind] != (code_letters[kind] & ~0x20)) return false;
    }
    return piece_letters[pawn] == ' ';
}());

#if defined(__SSE2__)

// True, with `into` filled, for a field of the common kind above, its
// slots the characters' positions; 64 bytes from `field` may be read. False
// for any other field, with `into` to be cleared before it is used again.
inline bool scan_whole_field(const unsigned char* field, std::size_t length, board& into) {
    // 64 bytes of 0xff then 64 of 0: the 16 bytes from 64 - length + 16 * i
    // are the mask of the field's bytes in block i.
    static constexpr std::array<unsigned char, 128> field_ends = [] {
        std::array<unsigned char, 128> table{};
        for (std::size_t i = 0; i < 64; ++i) table[i] = 0xff;
        return table;
    }();
    auto is = [](__m128i bytes, char c) { return _mm_cmpeq_epi8(bytes, _mm_set1_epi8(c)); };
    auto byte = [](int c) { return _mm_set1_epi8(static_cast<char>(c)); };
    // The masks of the field, 16 bits from each block as it comes: kinds 1
    // to 6, Black's, the codes'. Kept in registers: a 64-bit load of four
    // 16-bit stores would wait for them.
    std::array<std::uint64_t, 7> kinds = {};
    std::uint64_t black = 0;
    std::uint64_t codes = 0;
    unsigned count = 0;  // the squares described so far
    // Only the blocks of 16 that hold characters of the field.
    for (unsigned i = 0; 16 * i < length; ++i) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(field + 16 * i));
        const __m128i in_field =
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(field_ends.data() + 64 - length + 16 * i));
        // A letter and its uppercase differ in the case bit (0x20) alone.
        const __m128i lower = _mm_or_si128(bytes, byte(0x20));
        const __m128i kind[7] = {
            _mm_setzero_si128(),
            is(lower, code_letters[king]),
            is(lower, code_letters[queen]),
            is(lower, code_letters[rook]),
            is(lower, code_letters[bishop]),
            is(lower, code_letters[knight]),
            is(lower, code_letters[pawn]),
        };
        const __m128i piece = _mm_or_si128(_mm_or_si128(_mm_or_si128(kind[1], kind[2]), _mm_or_si128(kind[3], kind[4])),
                                           _mm_or_si128(kind[5], kind[6]));
        const __m128i run = _mm_sub_epi8(bytes, byte('0'));
        const __m128i digit = _mm_cmpeq_epi8(_mm_min_epu8(run, byte(8)), run);
        const __m128i code = _mm_or_si128(_mm_or_si128(piece, digit), is(bytes, '/'));

        // The squares each character describes, then their running sum
        // within these 16 (at most 128, so no byte overflows), then the
        // count before each character: a piece's board index.
        const __m128i squares =
            _mm_and_si128(in_field, _mm_or_si128(_mm_and_si128(digit, run), _mm_and_si128(piece, byte(1))));
        __m128i sum = _mm_add_epi8(squares, _mm_slli_si128(squares, 1));
        sum = _mm_add_epi8(sum, _mm_slli_si128(sum, 2));
        sum = _mm_add_epi8(sum, _mm_slli_si128(sum, 4));
        sum = _mm_add_epi8(sum, _mm_slli_si128(sum, 8));
        const __m128i index = _mm_add_epi8(_mm_sub_epi8(sum, squares), byte(static_cast<int>(count)));
        count += static_cast<unsigned>(_mm_extract_epi16(sum, 7)) >> 8;

        // The entries, as entry_of makes them: the uppercase letter, a blank
        // for a pawn; 'a' plus the file; '8' less the rank; a comma.
        const __m128i named = _mm_andnot_si128(kind[6], _mm_andnot_si128(byte(0x20), bytes));
        const __m128i letter = _mm_or_si128(named, _mm_and_si128(kind[6], byte(' ')));
        const __m128i file = _mm_add_epi8(_mm_and_si128(index, byte(7)), byte('a'));
        const __m128i rank = _mm_sub_epi8(byte('8'), _mm_and_si128(_mm_srli_epi16(index, 3), byte(0x1f)));
        const __m128i letter_file[2] = {_mm_unpacklo_epi8(letter, file), _mm_unpackhi_epi8(letter, file)};
        const __m128i rank_comma[2] = {_mm_unpacklo_epi8(rank, byte(',')), _mm_unpackhi_epi8(rank, byte(','))};
        auto* entry = reinterpret_cast<__m128i*>(into.entries[16 * i].data());
        for (int half = 0; half < 2; ++half) {
            _mm_storeu_si128(entry + 2 * half, _mm_unpacklo_epi16(letter_file[half], rank_comma[half]));
            _mm_storeu_si128(entry + 2 * half + 1, _mm_unpackhi_epi16(letter_file[half], rank_comma[half]));
        }

        auto bits = [](__m128i mask) { return std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(mask))}; };
        for (int k = 1; k <= 6; ++k) kinds[k] |= bits(kind[k]) << (16 * i);
        black |= bits(_mm_slli_epi16(bytes, 2)) << (16 * i);  // the case bit moved to the top
        codes |= bits(code) << (16 * i);
    }
    const std::uint64_t in_field = (std::uint64_t{1} << length) - 1;  // length is below 64
    if ((codes & in_field) != in_field || count != 64) return false;
    for (int k = 1; k <= 6; ++k) into.kind[k] = kinds[k] & in_field;
    into.black = black;
    return true;
}

#else

// Without SSE2, the field through the decoder, declined when it holds a
// NUL square (whose record ends in a message).
inline bool scan_whole_field(const unsigned char* field, std::size_t length, board& into) {
    field_decoder decoder{into};
    for (std::size_t i = 0; i < length; ++i) {
        if (!decoder.add(field[i])) return false;
    }
    return decoder.describes_64_squares() && into.nul_squares == 0;
}

#endif

}  // namespace pos2tex
