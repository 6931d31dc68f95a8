// The common board field decoded 16 characters at a time: a field held
// whole in memory, with fewer than 64 characters, every one of them a digit
// from '0' to '8', one of the letters KQRBNP in either case, or '/',
// together describing 64 squares. Anything else (the letters S and O, NUL
// squares, unknown characters, a wrong count) is declined, for the decoder
// of board.h to read a character at a time and say what is wrong.
//
// The SSE2 and AVX2 code here is the only machine-specific code of pos2tex;
// the AVX2 scan is chosen at run time, where the processor has it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "io/machine.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(MACHINE_HAS_AVX2_PATH)
#include <immintrin.h>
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

// What a scan keeps of a field, a block at a time: masks of the field's
// characters (bit i for character i) and the squares counted. Kept in
// registers: a 64-bit load of narrower stores would wait for them.
struct scanned_masks {
    std::array<std::uint64_t, 7> kind{};  // by kind 1 to 6, either side's
    std::uint64_t black = 0;              // the case bit set: Black's pieces among them
    std::uint64_t codes = 0;              // the characters that the scan knows
    unsigned count = 0;                   // the squares described
};

// The one verdict of a scan, whatever its width: the field is taken into
// `into` when every character is known and they describe 64 squares.
inline bool take_scanned(const scanned_masks& masks, std::size_t length, board& into) {
    const std::uint64_t in_field = (std::uint64_t{1} << length) - 1;  // length is below 64
    if ((masks.codes & in_field) != in_field || masks.count != 64) return false;
    for (int k = king; k <= pawn; ++k) into.kind[k] = masks.kind[k] & in_field;
    into.black = masks.black;
    into.nul_squares = 0;
    return true;
}

// 64 bytes of 0xff then 64 of 0: the bytes from 64 - length + n are the
// mask of the field's bytes from its n-th on.
inline constexpr std::array<unsigned char, 128> field_ends = [] {
    std::array<unsigned char, 128> table{};
    for (std::size_t i = 0; i < 64; ++i) table[i] = 0xff;
    return table;
}();

// The portable form of the scan, for machines without SSE2: the field
// through the decoder, declined when it holds a NUL square (whose record
// ends in a message) or anything the decoder does not take.
inline bool scan_whole_field_by_decoder(const unsigned char* field, std::size_t length, board& into) {
    clear(into);
    field_decoder decoder{into};
    for (std::size_t i = 0; i < length; ++i) {
        if (!decoder.add(field[i])) return false;
    }
    return decoder.describes_64_squares() && into.nul_squares == 0;
}

#if defined(__SSE2__)

// True, with `into` filled, for a field of the common kind above, its
// slots the characters' positions; 64 bytes from `field` may be read. All of
// `into` is set then but its entry 63, which clear() has set once and
// which holds a value still. False for any other field, with `into` to be
// cleared before it is used again.
inline bool scan_whole_field(const unsigned char* field, std::size_t length, board& into) {
    auto byte = [](int c) { return _mm_set1_epi8(static_cast<char>(c)); };
    scanned_masks masks;
    // Only the blocks of 16 that hold characters of the field.
    for (unsigned i = 0; 16 * i < length; ++i) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(field + 16 * i));
        const __m128i in_field =
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(field_ends.data() + 64 - length + 16 * i));
        // A letter and its uppercase differ in the case bit (0x20) alone.
        const __m128i lower = _mm_or_si128(bytes, byte(0x20));
        __m128i kind[7];
        for (int k = king; k <= pawn; ++k) kind[k] = _mm_cmpeq_epi8(lower, byte(code_letters[k]));
        const __m128i piece = _mm_or_si128(_mm_or_si128(_mm_or_si128(kind[1], kind[2]), _mm_or_si128(kind[3], kind[4])),
                                           _mm_or_si128(kind[5], kind[6]));
        const __m128i run = _mm_sub_epi8(bytes, byte('0'));
        const __m128i digit = _mm_cmpeq_epi8(_mm_min_epu8(run, byte(8)), run);
        const __m128i code = _mm_or_si128(_mm_or_si128(piece, digit), _mm_cmpeq_epi8(bytes, byte('/')));

        // The squares each character describes, then their running sum
        // within these 16 (at most 128, so no byte overflows), then the
        // count before each character: a piece's board index.
        const __m128i squares =
            _mm_and_si128(in_field, _mm_or_si128(_mm_and_si128(digit, run), _mm_and_si128(piece, byte(1))));
        __m128i sum = _mm_add_epi8(squares, _mm_slli_si128(squares, 1));
        sum = _mm_add_epi8(sum, _mm_slli_si128(sum, 2));
        sum = _mm_add_epi8(sum, _mm_slli_si128(sum, 4));
        sum = _mm_add_epi8(sum, _mm_slli_si128(sum, 8));
        const __m128i index = _mm_add_epi8(_mm_sub_epi8(sum, squares), byte(static_cast<int>(masks.count)));
        masks.count += static_cast<unsigned>(_mm_extract_epi16(sum, 7)) >> 8;

        // The entries, as entry_of makes them: the uppercase letter, a blank
        // for a pawn; 'a' plus the file; '8' less the rank; a comma.
        const __m128i named = _mm_andnot_si128(kind[pawn], _mm_andnot_si128(byte(0x20), bytes));
        const __m128i letter = _mm_or_si128(named, _mm_and_si128(kind[pawn], byte(' ')));
        const __m128i file = _mm_add_epi8(_mm_and_si128(index, byte(7)), byte('a'));
        const __m128i rank = _mm_sub_epi8(byte('8'), _mm_and_si128(_mm_srli_epi16(index, 3), byte(0x1f)));
        const __m128i letter_file[2] = {_mm_unpacklo_epi8(letter, file), _mm_unpackhi_epi8(letter, file)};
        const __m128i rank_comma[2] = {_mm_unpacklo_epi8(rank, byte(',')), _mm_unpackhi_epi8(rank, byte(','))};
        auto* entry = reinterpret_cast<__m128i*>(into.entries[16 * i].data());
        for (int half = 0; half < 2; ++half) {
            _mm_storeu_si128(entry + 2 * half, _mm_unpacklo_epi16(letter_file[half], rank_comma[half]));
            _mm_storeu_si128(entry + 2 * half + 1, _mm_unpackhi_epi16(letter_file[half], rank_comma[half]));
        }

        auto bits = [i](__m128i mask) {
            return std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(mask))} << (16 * i);
        };
        for (int k = king; k <= pawn; ++k) masks.kind[k] |= bits(kind[k]);
        masks.black |= bits(_mm_slli_epi16(bytes, 2));  // the case bit moved to the top
        masks.codes |= bits(code);
    }
    return take_scanned(masks, length, into);
}

#if defined(MACHINE_HAS_AVX2_PATH)

// The same, 32 characters at a time, for a processor with AVX2; the caller
// checks that it has. The steps are those above, but the running sum: AVX2
// shifts bytes within each half of 16, so the first half's total is carried
// into the second, and the count is summed apart (a block may describe 256
// squares, which a byte would take for none).
// (Lambdas would not take the function's target: these are functions.)
[[gnu::always_inline, gnu::target("avx2")]] inline __m256i avx2_byte(int c) {
    return _mm256_set1_epi8(static_cast<char>(c));
}
[[gnu::always_inline, gnu::target("avx2")]] inline std::uint64_t avx2_bits(__m256i mask, unsigned block) {
    return std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(mask))} << (32 * block);
}

[[gnu::target("avx2")]] inline bool scan_whole_field_avx2(const unsigned char* field, std::size_t length,
                                                          board& into) {
    scanned_masks masks;
    for (unsigned i = 0; 32 * i < length; ++i) {
        const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(field + 32 * i));
        const __m256i in_field =
            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(field_ends.data() + 64 - length + 32 * i));
        const __m256i lower = _mm256_or_si256(bytes, avx2_byte(0x20));
        __m256i kind[7];
        for (int k = king; k <= pawn; ++k) kind[k] = _mm256_cmpeq_epi8(lower, avx2_byte(code_letters[k]));
        const __m256i piece = _mm256_or_si256(
            _mm256_or_si256(_mm256_or_si256(kind[1], kind[2]), _mm256_or_si256(kind[3], kind[4])),
            _mm256_or_si256(kind[5], kind[6]));
        const __m256i run = _mm256_sub_epi8(bytes, avx2_byte('0'));
        const __m256i digit = _mm256_cmpeq_epi8(_mm256_min_epu8(run, avx2_byte(8)), run);
        const __m256i code = _mm256_or_si256(_mm256_or_si256(piece, digit), _mm256_cmpeq_epi8(bytes, avx2_byte('/')));

        const __m256i squares = _mm256_and_si256(
            in_field, _mm256_or_si256(_mm256_and_si256(digit, run), _mm256_and_si256(piece, avx2_byte(1))));
        __m256i sum = _mm256_add_epi8(squares, _mm256_slli_si256(squares, 1));
        sum = _mm256_add_epi8(sum, _mm256_slli_si256(sum, 2));
        sum = _mm256_add_epi8(sum, _mm256_slli_si256(sum, 4));
        sum = _mm256_add_epi8(sum, _mm256_slli_si256(sum, 8));
        const __m256i first_half_total =
            _mm256_shuffle_epi8(_mm256_permute2x128_si256(sum, sum, 0x08), avx2_byte(15));
        sum = _mm256_add_epi8(sum, first_half_total);
        const __m256i index = _mm256_add_epi8(_mm256_sub_epi8(sum, squares), avx2_byte(static_cast<int>(masks.count)));
        const __m256i totals = _mm256_sad_epu8(squares, _mm256_setzero_si256());  // four sums of eight
        const __m128i total = _mm_add_epi64(_mm256_castsi256_si128(totals), _mm256_extracti128_si256(totals, 1));
        masks.count += static_cast<unsigned>(_mm_cvtsi128_si32(_mm_add_epi64(total, _mm_unpackhi_epi64(total, total))));

        const __m256i named = _mm256_andnot_si256(kind[pawn], _mm256_andnot_si256(avx2_byte(0x20), bytes));
        const __m256i letter = _mm256_or_si256(named, _mm256_and_si256(kind[pawn], avx2_byte(' ')));
        const __m256i file = _mm256_add_epi8(_mm256_and_si256(index, avx2_byte(7)), avx2_byte('a'));
        const __m256i rank = _mm256_sub_epi8(avx2_byte('8'), _mm256_and_si256(_mm256_srli_epi16(index, 3), avx2_byte(0x1f)));
        // Interleaved within each half of 16: entries 0-3 and 16-19, 4-7
        // and 20-23, 8-11 and 24-27, 12-15 and 28-31; then put in order.
        const __m256i letter_file[2] = {_mm256_unpacklo_epi8(letter, file), _mm256_unpackhi_epi8(letter, file)};
        const __m256i rank_comma[2] = {_mm256_unpacklo_epi8(rank, avx2_byte(',')), _mm256_unpackhi_epi8(rank, avx2_byte(','))};
        auto* entry = reinterpret_cast<__m256i*>(into.entries[32 * i].data());
        for (int half = 0; half < 2; ++half) {
            const __m256i low = _mm256_unpacklo_epi16(letter_file[half], rank_comma[half]);
            const __m256i high = _mm256_unpackhi_epi16(letter_file[half], rank_comma[half]);
            _mm256_storeu_si256(entry + half, _mm256_permute2x128_si256(low, high, 0x20));
            _mm256_storeu_si256(entry + 2 + half, _mm256_permute2x128_si256(low, high, 0x31));
        }

        for (int k = king; k <= pawn; ++k) masks.kind[k] |= avx2_bits(kind[k], i);
        masks.black |= avx2_bits(_mm256_slli_epi16(bytes, 2), i);
        masks.codes |= avx2_bits(code, i);
    }
    return take_scanned(masks, length, into);
}
#endif

#else

inline bool scan_whole_field(const unsigned char* field, std::size_t length, board& into) {
    return scan_whole_field_by_decoder(field, length, into);
}

#endif

}  // namespace pos2tex
