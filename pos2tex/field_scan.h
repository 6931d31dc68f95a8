// The common board field decoded 16 or 32 characters at a time: a field held
// whole in memory, with fewer than 64 characters, every one of them a digit
// from '0' to '8', one of the letters KQRBNP in either case, or '/',
// together describing 64 squares. Anything else (the letters S and O, NUL
// squares, unknown characters, a wrong count) is declined, for the decoder
// of record/board.h to read a character at a time and say what is wrong.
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

#include "record/board.h"

namespace pos2tex {

// The form a field is decoded into, and its codes: the record's (board.h).
using record::board;
using record::clear;
using record::code_letters;
using record::entry;
using record::entry_of;
using record::field_decoder;
using record::piece_letters;
using enum record::list_kind;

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

// The scan is written once, over a vector of 16 or 32 bytes (bytes16,
// bytes32 below). Each of their operations is the one instruction named in
// it, but the three steps whose instructions differ with the width: the
// running sum, the block's total and the storing of the entries.

// The field's characters in blocks of V::width: true, with `into` filled,
// for a field of the common kind above, its slots the characters'
// positions; 64 bytes from `field` may be read. All of `into` is set then
// but its entry 63, which clear() has set once and which holds a value
// still. False for any other field, with `into` to be cleared before it is
// used again.
// Always inlined: the operations of bytes32 are compiled for AVX2, which
// passes their vectors in registers, so they must be called from code
// compiled for AVX2 too, the caller's, never from a copy of this one.
template <class V>
[[gnu::always_inline]] inline bool scan_blocks(const unsigned char* field, std::size_t length, board& into) {
    scanned_masks masks;
    // Only the blocks that hold characters of the field.
    for (unsigned i = 0; V::width * i < length; ++i) {
        const V bytes = V::load(field + V::width * i);
        const V in_field = V::load(field_ends.data() + 64 - length + V::width * i);
        // A letter and its uppercase differ in the case bit (0x20) alone.
        const V lower = bytes | V::all(0x20);
        V kind[7];
        for (int k = king; k <= pawn; ++k) kind[k] = V::equal(lower, V::all(code_letters[k]));
        const V piece = ((kind[1] | kind[2]) | (kind[3] | kind[4])) | (kind[5] | kind[6]);
        const V run = bytes - V::all('0');
        const V digit = V::equal(V::minimum(run, V::all(8)), run);
        const V code = (piece | digit) | V::equal(bytes, V::all('/'));

        // The squares each character describes, then their running sum
        // within the block, then the count before each character: a
        // piece's board index.
        const V squares = in_field & ((digit & run) | (piece & V::all(1)));
        const V sum = V::running_sum(squares);
        const V index = (sum - squares) + V::all(static_cast<int>(masks.count));
        masks.count += V::total(squares, sum);

        // The entries, as entry_of makes them: the uppercase letter, a blank
        // for a pawn; 'a' plus the file; '8' less the rank; a comma.
        const V named = V::and_not(kind[pawn], V::and_not(V::all(0x20), bytes));
        const V letter = named | (kind[pawn] & V::all(' '));
        const V file = (index & V::all(7)) + V::all('a');
        const V rank = V::all('8') - (V::template words_right<3>(index) & V::all(0x1f));
        V::store_entries(letter, file, rank, V::all(','), into.entries[V::width * i].data());

        for (int k = king; k <= pawn; ++k) masks.kind[k] |= kind[k].bits(i);
        masks.black |= V::template words_left<2>(bytes).bits(i);  // the case bit moved to the top
        masks.codes |= code.bits(i);
    }
    return take_scanned(masks, length, into);
}

// 16 bytes, SSE2.
struct bytes16 {
    static constexpr unsigned width = 16;
    __m128i v;

    static bytes16 load(const unsigned char* p) { return {_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))}; }
    static bytes16 all(int c) { return {_mm_set1_epi8(static_cast<char>(c))}; }
    friend bytes16 operator|(bytes16 a, bytes16 b) { return {_mm_or_si128(a.v, b.v)}; }
    friend bytes16 operator&(bytes16 a, bytes16 b) { return {_mm_and_si128(a.v, b.v)}; }
    friend bytes16 operator+(bytes16 a, bytes16 b) { return {_mm_add_epi8(a.v, b.v)}; }
    friend bytes16 operator-(bytes16 a, bytes16 b) { return {_mm_sub_epi8(a.v, b.v)}; }
    // Not `a`, and `b`.
    static bytes16 and_not(bytes16 a, bytes16 b) { return {_mm_andnot_si128(a.v, b.v)}; }
    // 0xff where the bytes are equal, else 0.
    static bytes16 equal(bytes16 a, bytes16 b) { return {_mm_cmpeq_epi8(a.v, b.v)}; }
    // The smaller of each pair, unsigned.
    static bytes16 minimum(bytes16 a, bytes16 b) { return {_mm_min_epu8(a.v, b.v)}; }
    // Each 16-bit word shifted by n bits.
    template <int n>
    static bytes16 words_left(bytes16 a) {
        return {_mm_slli_epi16(a.v, n)};
    }
    template <int n>
    static bytes16 words_right(bytes16 a) {
        return {_mm_srli_epi16(a.v, n)};
    }
    // The top bit of each byte, byte j at bit 16 * block + j.
    std::uint64_t bits(unsigned block) const {
        return std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(v))} << (16 * block);
    }

    // Each byte the sum of those up to it (four shifts and adds; at most
    // 128 here, so no byte overflows).
    static bytes16 running_sum(bytes16 a) {
        __m128i sum = _mm_add_epi8(a.v, _mm_slli_si128(a.v, 1));
        sum = _mm_add_epi8(sum, _mm_slli_si128(sum, 2));
        sum = _mm_add_epi8(sum, _mm_slli_si128(sum, 4));
        return {_mm_add_epi8(sum, _mm_slli_si128(sum, 8))};
    }
    // The sum of all the bytes: the running sum's last byte.
    static unsigned total(bytes16, bytes16 sum) { return static_cast<unsigned>(_mm_extract_epi16(sum.v, 7)) >> 8; }
    // The 16 entries of 4 bytes, each letter, file, rank, comma, from `at`
    // on: the bytes interleaved by pairs, then the pairs.
    static void store_entries(bytes16 letter, bytes16 file, bytes16 rank, bytes16 comma, unsigned char* at) {
        auto* entry = reinterpret_cast<__m128i*>(at);
        const __m128i letter_file[2] = {_mm_unpacklo_epi8(letter.v, file.v), _mm_unpackhi_epi8(letter.v, file.v)};
        const __m128i rank_comma[2] = {_mm_unpacklo_epi8(rank.v, comma.v), _mm_unpackhi_epi8(rank.v, comma.v)};
        for (int half = 0; half < 2; ++half) {
            _mm_storeu_si128(entry + 2 * half, _mm_unpacklo_epi16(letter_file[half], rank_comma[half]));
            _mm_storeu_si128(entry + 2 * half + 1, _mm_unpackhi_epi16(letter_file[half], rank_comma[half]));
        }
    }
};

// The common field scanned 16 characters at a time.
inline bool scan_whole_field(const unsigned char* field, std::size_t length, board& into) {
    return scan_blocks<bytes16>(field, length, into);
}

#if defined(MACHINE_HAS_AVX2_PATH)

// 32 bytes, AVX2, for a processor that has it; the caller checks that it
// has. Its operations are compiled for AVX2 and are inlined into
// scan_whole_field_avx2 below, which is compiled for AVX2 and inlines
// everything it calls: no compiler inlines a function compiled for more
// instructions into one compiled for fewer, such as scan_blocks itself.
struct bytes32 {
    static constexpr unsigned width = 32;
    __m256i v;

    [[gnu::target("avx2")]] static bytes32 load(const unsigned char* p) {
        return {_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p))};
    }
    [[gnu::target("avx2")]] static bytes32 all(int c) { return {_mm256_set1_epi8(static_cast<char>(c))}; }
    [[gnu::target("avx2")]] friend bytes32 operator|(bytes32 a, bytes32 b) { return {_mm256_or_si256(a.v, b.v)}; }
    [[gnu::target("avx2")]] friend bytes32 operator&(bytes32 a, bytes32 b) { return {_mm256_and_si256(a.v, b.v)}; }
    [[gnu::target("avx2")]] friend bytes32 operator+(bytes32 a, bytes32 b) { return {_mm256_add_epi8(a.v, b.v)}; }
    [[gnu::target("avx2")]] friend bytes32 operator-(bytes32 a, bytes32 b) { return {_mm256_sub_epi8(a.v, b.v)}; }
    [[gnu::target("avx2")]] static bytes32 and_not(bytes32 a, bytes32 b) { return {_mm256_andnot_si256(a.v, b.v)}; }
    [[gnu::target("avx2")]] static bytes32 equal(bytes32 a, bytes32 b) { return {_mm256_cmpeq_epi8(a.v, b.v)}; }
    [[gnu::target("avx2")]] static bytes32 minimum(bytes32 a, bytes32 b) { return {_mm256_min_epu8(a.v, b.v)}; }
    template <int n>
    [[gnu::target("avx2")]] static bytes32 words_left(bytes32 a) {
        return {_mm256_slli_epi16(a.v, n)};
    }
    template <int n>
    [[gnu::target("avx2")]] static bytes32 words_right(bytes32 a) {
        return {_mm256_srli_epi16(a.v, n)};
    }
    [[gnu::target("avx2")]] std::uint64_t bits(unsigned block) const {
        return std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(v))} << (32 * block);
    }

    // AVX2 shifts bytes within each half of 16: the sums of each half, then
    // the first half's total carried into the second.
    [[gnu::target("avx2")]] static bytes32 running_sum(bytes32 a) {
        __m256i sum = _mm256_add_epi8(a.v, _mm256_slli_si256(a.v, 1));
        sum = _mm256_add_epi8(sum, _mm256_slli_si256(sum, 2));
        sum = _mm256_add_epi8(sum, _mm256_slli_si256(sum, 4));
        sum = _mm256_add_epi8(sum, _mm256_slli_si256(sum, 8));
        const __m256i first_half_total = _mm256_shuffle_epi8(_mm256_permute2x128_si256(sum, sum, 0x08), all(15).v);
        return {_mm256_add_epi8(sum, first_half_total)};
    }
    // Summed apart, not read from the running sum: a block may describe 256
    // squares, which a byte would take for none.
    [[gnu::target("avx2")]] static unsigned total(bytes32 a, bytes32) {
        const __m256i totals = _mm256_sad_epu8(a.v, _mm256_setzero_si256());  // four sums of eight
        const __m128i total = _mm_add_epi64(_mm256_castsi256_si128(totals), _mm256_extracti128_si256(totals, 1));
        return static_cast<unsigned>(_mm_cvtsi128_si32(_mm_add_epi64(total, _mm_unpackhi_epi64(total, total))));
    }
    // Interleaved within each half of 16: entries 0-3 and 16-19, 4-7 and
    // 20-23, 8-11 and 24-27, 12-15 and 28-31; then put in order.
    [[gnu::target("avx2")]] static void store_entries(bytes32 letter, bytes32 file, bytes32 rank, bytes32 comma,
                                                      unsigned char* at) {
        auto* entry = reinterpret_cast<__m256i*>(at);
        const __m256i letter_file[2] = {_mm256_unpacklo_epi8(letter.v, file.v), _mm256_unpackhi_epi8(letter.v, file.v)};
        const __m256i rank_comma[2] = {_mm256_unpacklo_epi8(rank.v, comma.v), _mm256_unpackhi_epi8(rank.v, comma.v)};
        for (int half = 0; half < 2; ++half) {
            const __m256i low = _mm256_unpacklo_epi16(letter_file[half], rank_comma[half]);
            const __m256i high = _mm256_unpackhi_epi16(letter_file[half], rank_comma[half]);
            _mm256_storeu_si256(entry + half, _mm256_permute2x128_si256(low, high, 0x20));
            _mm256_storeu_si256(entry + 2 + half, _mm256_permute2x128_si256(low, high, 0x31));
        }
    }
};

// The common field scanned 32 characters at a time.
[[gnu::flatten, gnu::target("avx2")]] inline bool scan_whole_field_avx2(const unsigned char* field, std::size_t length,
                                                                        board& into) {
    return scan_blocks<bytes32>(field, length, into);
}
#endif

#else

inline bool scan_whole_field(const unsigned char* field, std::size_t length, board& into) {
    return scan_whole_field_by_decoder(field, length, into);
}

#endif

}  // namespace pos2tex
