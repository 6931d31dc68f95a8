// The piece placement written as FEN's first field, every rank closed by '/'.
//
// Each rank is written from its layout, one of 256 (one for each way of
// occupying a rank): the rank's text with the digits of its empty runs in
// place, its length, and which file's letter goes at each place. The plain
// path puts the letters in one by one; on a processor with SSSE3 (chosen at
// run time) byte shuffles turn the kinds of two ranks at a time into letters
// and then move each rank's letters to their places. Both write the same
// bytes.
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#include "chess/bits.h"
#include "chess/chess.h"
#include "chess/internal.h"

#if defined(__x86_64__) || defined(__i386__)
#include <tmmintrin.h>
#define CHESS_PLACEMENT_SSSE3 1
#endif

namespace chess {

namespace {

// The letter of a piece by its kind, plus 8 for Black's (kind_letters,
// lowercase for Black), 16 bytes for a byte shuffle; 0 for no kind, which
// both paths leave to the layout's text.
constexpr auto piece_letters = [] {
    std::array<char, 16> t{};
    for (int k = pawn; k <= king; ++k) {
        t[k] = kind_letters[k];
        t[8 + k] = static_cast<char>(kind_letters[k] | 0x20);
    }
    return t;
}();

// What a rank's text is made of for each of the 256 ways of occupying it:
// the text itself with the digits of its empty runs in place, 0 where a
// letter goes and the closing '/' after the end (0 after that), for each of
// its places the file whose letter goes there (0x80 for none, which a byte
// shuffle turns into 0), for each occupied file the place of its letter,
// and the text's length without the '/'.
struct alignas(64) rank_layout {  // 64 bytes, so that a layout is found by a shift
    char text[16];
    std::uint8_t source[16];
    std::uint8_t place[8];
    std::uint8_t length;
};
struct rank_layouts {
    rank_layout of[256];
};
constexpr rank_layouts make_rank_layouts() {
    rank_layouts t{};
    for (int occupied = 0; occupied < 256; ++occupied) {
        rank_layout& r = t.of[occupied];
        for (auto& s : r.source) s = 0x80;
        int at = 0, empty = 0;
        for (int f = 0; f < 8; ++f) {
            if (occupied & (1 << f)) {
                if (empty) r.text[at++] = static_cast<char>('0' + empty);
                empty = 0;
                r.place[f] = static_cast<std::uint8_t>(at);
                r.source[at] = static_cast<std::uint8_t>(f);
                r.text[at++] = 0;
            } else {
                ++empty;
            }
        }
        if (empty) r.text[at++] = static_cast<char>('0' + empty);
        r.length = static_cast<std::uint8_t>(at);
        r.text[at] = '/';
    }
    return t;
}
constexpr rank_layouts layouts = make_rank_layouts();

unsigned rank_row(bitboard b, int rank) { return static_cast<unsigned>(b >> (rank * 8)) & 0xff; }

#ifdef CHESS_PLACEMENT_SSSE3
// A rank's text and its length without the '/': the rank's letters (in the
// low or high half of its pair's) moved to their places in its layout.
struct rank_text_of {
    __m128i text;
    unsigned length;
};
__attribute__((target("ssse3"), always_inline)) inline rank_text_of rank_text(const __m128i (&pair_letters)[4],
                                                                              bitboard occupied, int rank) {
    const unsigned row = rank_row(occupied, rank);
    const rank_layout& layout = layouts.of[row];
    const __m128i pair = pair_letters[rank / 2];
    const __m128i rank_letters = rank % 2 ? _mm_shuffle_epi32(pair, 0xee) : pair;  // the high half moved down
    const __m128i placed =
        _mm_shuffle_epi8(rank_letters, _mm_load_si128(reinterpret_cast<const __m128i*>(layout.source)));
    return {_mm_or_si128(placed, _mm_load_si128(reinterpret_cast<const __m128i*>(layout.text))), layout.length};
}

__attribute__((target("ssse3"))) std::size_t write_shuffled(const position& pos, char* out) {
    const bitboard occupied = pos.by_color[white] | pos.by_color[black];
    const __m128i letters = _mm_loadu_si128(reinterpret_cast<const __m128i*>(piece_letters.data()));
    const __m128i file_bits = _mm_setr_epi8(1, 2, 4, 8, 16, 32, 64, -128, 1, 2, 4, 8, 16, 32, 64, -128);
    const __m128i black_offset = _mm_set1_epi8(8);
    // The letter of every square, two ranks at a time: each square's kind,
    // plus 8 for a black piece (its rank's byte of the black pieces spread
    // over the rank's eight bytes and tested against each file's bit).
    const __m128i blacks = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(&pos.by_color[black]));
    __m128i pair_letters[4];
    for (int pair = 0; pair < 4; ++pair) {
        const char low = static_cast<char>(2 * pair), high = static_cast<char>(2 * pair + 1);
        const __m128i spread = _mm_shuffle_epi8(blacks, _mm_setr_epi8(low, low, low, low, low, low, low, low, high,
                                                                      high, high, high, high, high, high, high));
        const __m128i is_black = _mm_cmpeq_epi8(_mm_and_si128(spread, file_bits), file_bits);
        const __m128i kinds = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pos.kind_at + 16 * pair));
        pair_letters[pair] = _mm_shuffle_epi8(letters, _mm_or_si128(kinds, _mm_and_si128(is_black, black_offset)));
    }
    // Each rank's letters moved to their places in its layout's text, the
    // '/' with them, sixteen bytes stored at once; the last rank's store
    // takes eight, to stay within the 72, and its '/' is put on its own.
    char* p = out;
    for (int rank = 7; rank >= 1; --rank) {
        const auto [text, length] = rank_text(pair_letters, occupied, rank);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p), text);
        p += length + 1;
    }
    const auto [text, length] = rank_text(pair_letters, occupied, 0);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(p), text);
    p += length;
    *p++ = '/';
    return static_cast<std::size_t>(p - out);
}
#endif

}  // namespace

namespace board {

std::size_t write_placement_plain(const position& pos, char* out) {
    // Each rank's eight bytes gathered in a word and stored at once (they
    // stay within the 72: a rank starts at most 9 bytes a rank down).
    const bitboard occupied = pos.by_color[white] | pos.by_color[black];
    char* p = out;
    for (int rank = 7; rank >= 0; --rank) {
        const unsigned row = rank_row(occupied, rank);
        const rank_layout& layout = layouts.of[row];
        std::uint64_t text;
        std::memcpy(&text, layout.text, 8);
        for (bitboard r = row; r;) {
            const int f = board::pop_lowest(r);
            const int sq = rank * 8 + f;
            const auto letter =
                static_cast<unsigned char>(piece_letters[((pos.by_color[black] >> sq) & 1) * 8 + pos.kind_at[sq]]);
            text |= std::uint64_t{letter} << (8 * layout.place[f]);
        }
        if constexpr (std::endian::native == std::endian::little) {
            std::memcpy(p, &text, 8);
        } else {
            for (int i = 0; i < 8; ++i) p[i] = static_cast<char>(text >> (8 * i));
        }
        p += layout.length;
        *p++ = '/';
    }
    return static_cast<std::size_t>(p - out);
}

bool write_placement_shuffled(const position& pos, char* out, std::size_t& length) {
#ifdef CHESS_PLACEMENT_SSSE3
    if (__builtin_cpu_supports("ssse3")) {
        length = write_shuffled(pos, out);
        return true;
    }
#endif
    (void)pos;
    (void)out;
    (void)length;
    return false;
}

}  // namespace board

std::size_t write_placement(const position& pos, char* out) {
    std::size_t length;
    if (board::write_placement_shuffled(pos, out, length)) return length;
    return board::write_placement_plain(pos, out);
}

}  // namespace chess
