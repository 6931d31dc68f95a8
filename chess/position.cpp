// Positions: the starting position, FEN records read and mended, the
// placement written, and a move made.
#include <bit>
#include <cassert>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "chess/attacks.h"
#include "chess/bits.h"
#include "chess/chess.h"
#include "chess/internal.h"

namespace chess {

using board::bit;

namespace {

void put(position& pos, int sq, color c, piece_kind k) {
    pos.by_color[c] |= bit(sq);
    pos.by_kind[k] |= bit(sq);
    pos.kind_at[sq] = k;
}

bool is_field_blank(char c) { return c == ' ' || c == '\t'; }

// The fields of a FEN record, split on runs of blanks.
struct field_reader {
    std::string_view text;
    std::size_t at = 0;

    // The next field, or an empty view at the end.
    std::string_view next() {
        while (at < text.size() && is_field_blank(text[at])) ++at;
        const std::size_t start = at;
        while (at < text.size() && !is_field_blank(text[at])) ++at;
        return std::string_view(text.data() + start, at - start);
    }
    // The same for a long field (the placement): its end found sixteen
    // bytes at a time (the blanks of is_field_blank), the rest one by one.
    std::string_view next_long() {
        while (at < text.size() && is_field_blank(text[at])) ++at;
        const std::size_t start = at;
#if defined(__SSE2__)
        while (text.size() - at >= 16) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + at));
            const auto blanks = static_cast<unsigned>(_mm_movemask_epi8(
                _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(' ')), _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\t')))));
            if (blanks != 0) {
                at += static_cast<std::size_t>(std::countr_zero(blanks));
                assert(is_field_blank(text[at]));
                return std::string_view(text.data() + start, at - start);
            }
            at += 16;
        }
#endif
        while (at < text.size() && !is_field_blank(text[at])) ++at;
        return std::string_view(text.data() + start, at - start);
    }
};

// Reads the placement into `out`; a '/' after the eighth rank is allowed.
fen_result read_placement(std::string_view field, position& out) {
    int rank = 7, file = 0;
    for (std::size_t i = 0; i < field.size(); ++i) {
        const char c = field[i];
        if (c == '/') {
            if (file != 8) return fen_bad_rank_length;
            if (rank == 0) {
                if (i + 1 == field.size()) return fen_ok;
                return fen_not_eight_ranks;
            }
            --rank;
            file = 0;
        } else if (c >= '1' && c <= '8') {
            file += c - '0';
            if (file > 8) return fen_bad_rank_length;
        } else {
            const piece_kind k = board::kind_of_letter[c];
            if (k == no_kind) return fen_unknown_letter;
            if (file == 8) return fen_bad_rank_length;
            put(out, board::square_at(file, rank), c >= 'a' ? black : white, k);
            ++file;
        }
    }
    if (rank != 0) return fen_not_eight_ranks;
    return file == 8 ? fen_ok : fen_bad_rank_length;
}

// What read_placement_fast takes from each byte of a placement: its piece
// (its kind, plus 8 for Black's; 0 for a digit or '/'), the squares it
// takes up (a piece 1, a digit its value, '/' 0), and its step in the
// squares of the rank at hand: those squares, or -8 for a '/', which closes
// a rank, or for a byte of no placement at all a step that no rank reaches.
struct alignas(4) placement_code {  // four bytes, so that a code is found by a scaled index
    std::uint8_t piece;
    std::uint8_t squares;
    std::int8_t rank_step;
};
constexpr auto placement_codes = [] {
    struct table {
        placement_code of[256];
    } t{};
    for (int c = 0; c < 256; ++c) {
        const piece_kind k = board::kind_of_letter[c];
        if (k != no_kind) {
            t.of[c] = {static_cast<std::uint8_t>(k | (c >= 'a' ? 8 : 0)), 1, 1};
        } else if (c >= '1' && c <= '8') {
            t.of[c] = {0, static_cast<std::uint8_t>(c - '0'), static_cast<std::int8_t>(c - '0')};
        } else {
            t.of[c] = {0, 0, static_cast<std::int8_t>(c == '/' ? -8 : 64)};
        }
    }
    return t;
}();

// The placement of a good record read with no branch on the kind of each
// byte, whose order a list of positions makes impossible to foresee: the
// squares are counted in the order the field names them (a8 = 0, ..., h1 =
// 63), every byte's piece is put at the square it stands for (a digit's
// and a '/''s 0 on a square that the next byte fills or leaves empty), and
// any fault is only noted; then the sets of squares are made from the 64
// squares at once. The squares of the rank at hand must stay within 0 to
// 8 after every byte: then each '/' closes a rank of 8 (before it the rank
// holds 8, after it 0). Returns false for any fault, and leaves `out` of no
// use then: read_placement reads the field again and tells which.
bool read_placement_fast(std::string_view field, position& out) {
    if (field.size() > 72) return false;  // 64 pieces and 8 '/' at most
    // Squares past h1, of a placement too long, land in the upper half.
    alignas(16) std::uint8_t piece_at[128] = {};
    int squares = 0, in_rank = 0, rank_room = 8, bad = 0;
    // (Unrolled: the loop's own test and step were a fifth of each byte's
    // instructions.)
#pragma GCC unroll 4
    for (const char ch : field) {
        const placement_code& code = placement_codes.of[static_cast<unsigned char>(ch)];
        piece_at[(squares ^ 56) & 127] = code.piece;
        squares += code.squares;
        in_rank += code.rank_step;
        rank_room -= code.rank_step;
        bad |= in_rank | rank_room;  // negative when out of 0 to 8
    }
    // Eight ranks: seven '/' and a whole last rank, or an eighth '/' last.
    if (bad < 0 || squares != 64) return false;
    bitboard blacks = 0, occupied = 0;
#if defined(__SSE2__)
    for (int part = 0; part < 4; ++part) {
        const __m128i pieces = _mm_load_si128(reinterpret_cast<const __m128i*>(piece_at + 16 * part));
        const __m128i kinds = _mm_and_si128(pieces, _mm_set1_epi8(7));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out.kind_at + 16 * part), kinds);
        const int shift = 16 * part;
        for (int k = pawn; k <= king; ++k) {
            const auto mask =
                static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(kinds, _mm_set1_epi8(static_cast<char>(k)))));
            out.by_kind[k] |= static_cast<bitboard>(mask) << shift;
        }
        // Black's bit, 8, moved to each byte's top bit.
        blacks |= static_cast<bitboard>(static_cast<unsigned>(_mm_movemask_epi8(_mm_slli_epi16(pieces, 4)))) << shift;
        occupied |= static_cast<bitboard>(
                        static_cast<unsigned>(~_mm_movemask_epi8(_mm_cmpeq_epi8(pieces, _mm_setzero_si128())) & 0xffff))
                    << shift;
    }
#else
    for (int sq = 0; sq < 64; ++sq) {
        const unsigned piece = piece_at[sq];
        out.kind_at[sq] = static_cast<piece_kind>(piece & 7);
        const bitboard b = static_cast<bitboard>(piece != 0) << sq;
        out.by_kind[piece & 7] |= b;  // no_kind's stays empty
        blacks |= static_cast<bitboard>(piece >> 3) << sq;
        occupied |= b;
    }
#endif
    out.by_color[black] = blacks;
    out.by_color[white] = occupied & ~blacks;
    return true;
}

// A counter: decimal digits, at most nine of them.
bool read_counter(std::string_view field, std::uint32_t& value) {
    if (field.empty() || field.size() > 9) return false;
    value = 0;
    for (char c : field) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + static_cast<std::uint32_t>(c - '0');
    }
    return true;
}

}  // namespace

position start_position() {
    position pos;
    read_fen("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", pos);
    return pos;
}

fen_result read_fen(std::string_view fen, position& out) {
    out = position{};
    field_reader fields{fen};
    const std::string_view placement = fields.next_long();
    if (!read_placement_fast(placement, out)) {
        out = position{};
        if (const fen_result r = read_placement(placement, out); r != fen_ok) return r;
    }
    for (int c = white; c <= black; ++c) {
        const bitboard own = out.by_color[c];
        if (board::count_bits(own & out.by_kind[king]) != 1) return fen_bad_kings;
        if (board::count_bits(own) > 16) return fen_too_many_pieces;
    }
    if (out.by_kind[pawn] & (board::rank_1 | board::rank_8)) return fen_pawn_on_back_rank;

    const std::string_view side = fields.next();
    if (side != "w" && side != "b") return fen_bad_side;
    out.side = side == "w" ? white : black;

    const std::string_view castling = fields.next();
    if (castling != "-" && !castling.empty()) {
        // KQkq, or the rooks' files as Shredder-FEN writes them (HAha): the
        // castling rules in their order.
        for (char c : castling) {
            std::size_t at = std::string_view("KQkq").find(c);
            if (at == std::string_view::npos) at = std::string_view("HAha").find(c);
            if (at == std::string_view::npos) return fen_bad_castling;
            out.castling |= board::castling_rules[at].right;
        }
    }

    const std::string_view en_passant = fields.next();
    int en_passant_square = no_square;
    if (en_passant != "-" && !en_passant.empty()) {
        if (en_passant.size() != 2 || en_passant[0] < 'a' || en_passant[0] > 'h' || en_passant[1] < '1' ||
            en_passant[1] > '8') {
            return fen_bad_en_passant;
        }
        en_passant_square = board::square_at(en_passant[0] - 'a', en_passant[1] - '1');
    }

    const std::string_view halfmove = fields.next();
    if (!halfmove.empty() && !read_counter(halfmove, out.halfmove_clock)) return fen_bad_counters;
    const std::string_view number = fields.next();
    if (!number.empty() && !read_counter(number, out.move_number)) return fen_bad_counters;
    if (out.move_number == 0) out.move_number = 1;
    if (!fields.next().empty()) return fen_bad_counters;

    const color other = static_cast<color>(out.side ^ 1);
    const bitboard occupied = out.by_color[white] | out.by_color[black];
    if (board::attacked(out, board::king_square(out, other), occupied, out.side)) {
        return fen_opponent_in_check;
    }

    // Mending: rights whose king or rook is elsewhere, and an en passant
    // square that no pawn can take on, are dropped.
    for (const board::castling_rule& c : board::castling_rules) {
        const bitboard own = out.by_color[c.side];
        if (!(own & out.by_kind[king] & bit(c.king_from)) || !(own & out.by_kind[rook] & bit(c.rook_from))) {
            out.castling &= static_cast<std::uint8_t>(~c.right);
        }
    }
    if (en_passant_square != no_square) board::set_en_passant_square(out, en_passant_square);
    return fen_ok;
}

const char* fen_result_text(fen_result result) {
    switch (result) {
        case fen_ok: return "ok";
        case fen_not_eight_ranks: return "not eight ranks";
        case fen_bad_rank_length: return "a rank not of 8 squares";
        case fen_unknown_letter: return "unknown piece letter";
        case fen_bad_kings: return "not exactly one king a side";
        case fen_pawn_on_back_rank: return "pawn on the first or last rank";
        case fen_bad_side: return "side to move not w or b";
        case fen_opponent_in_check: return "side not to move in check";
        case fen_bad_castling: return "bad castling field";
        case fen_bad_en_passant: return "bad en passant field";
        case fen_bad_counters: return "bad move counters";
        case fen_too_many_pieces: return "more than 16 pieces of a side";
    }
    return "unknown result";
}

void make_move(position& pos, const move& m) {
    assert(board::well_formed(pos, m));
    const color us = pos.side;
    const color them = static_cast<color>(us ^ 1);
    if (m.captured != no_kind) {
        const int taken = m.en_passant ? m.to ^ 8 : m.to;
        pos.by_color[them] ^= bit(taken);
        pos.by_kind[m.captured] ^= bit(taken);
        pos.kind_at[taken] = no_kind;
    }
    // A castling rook moves before its king (their squares never meet), so
    // that the king's squares need be kept only for the lines below.
    if (m.castling) {
        const board::castling_rule& c = board::castling_rule_of(m);
        const bitboard rook_move = bit(c.rook_from) | bit(c.rook_to);
        pos.by_color[us] ^= rook_move;
        pos.by_kind[rook] ^= rook_move;
        pos.kind_at[c.rook_from] = no_kind;
        pos.kind_at[c.rook_to] = rook;
    }
    const piece_kind placed = m.promotion != no_kind ? m.promotion : m.kind;
    pos.by_color[us] ^= bit(m.from) | bit(m.to);
    pos.by_kind[m.kind] ^= bit(m.from);
    pos.by_kind[placed] ^= bit(m.to);
    pos.kind_at[m.from] = no_kind;
    pos.kind_at[m.to] = placed;
    pos.castling &= board::castling_keep.keep[m.from] & board::castling_keep.keep[m.to];
    pos.halfmove_clock = (m.kind == pawn || m.captured != no_kind) ? 0 : pos.halfmove_clock + 1;
    pos.move_number += us;  // after Black's move (black is 1)
    pos.side = them;
    pos.en_passant = no_square;
    if (m.kind == pawn && (m.from ^ m.to) == 16) board::set_en_passant_square(pos, (m.from + m.to) / 2);
}

}  // namespace chess
