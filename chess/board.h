// The board's geometry and the attack sets of the pieces, for the files of
// chess/ only: constant tables computed at compile time, and the few helpers
// that every rule of movement is built on.
#pragma once

#include <bit>
#include <cstdint>

#include "chess/chess.h"

namespace chess::board {

constexpr bitboard bit(int sq) { return bitboard{1} << sq; }
constexpr int file_of(int sq) { return sq & 7; }
constexpr int rank_of(int sq) { return sq >> 3; }
constexpr int square_at(int file, int rank) { return rank * 8 + file; }

// The number of squares in `b`, by adding bits in parallel (a popcount
// instruction is not part of the baseline this is built for).
constexpr int count_bits(bitboard b) {
    b = b - ((b >> 1) & 0x5555555555555555ULL);
    b = (b & 0x3333333333333333ULL) + ((b >> 2) & 0x3333333333333333ULL);
    b = (b + (b >> 4)) & 0x0f0f0f0f0f0f0f0fULL;
    return static_cast<int>((b * 0x0101010101010101ULL) >> 56);
}

// The kind whose letter (kind_letters) a byte is, in either case; no_kind
// for every other byte.
inline constexpr auto kind_of_letter = [] {
    struct table {
        piece_kind of[256];
        constexpr piece_kind operator[](char c) const { return of[static_cast<unsigned char>(c)]; }
    } t{};
    for (int k = pawn; k <= king; ++k) {
        t.of[static_cast<unsigned char>(kind_letters[k])] = static_cast<piece_kind>(k);
        t.of[static_cast<unsigned char>(kind_letters[k] | 0x20)] = static_cast<piece_kind>(k);
    }
    return t;
}();

constexpr bitboard rank_1 = 0xffULL;
constexpr bitboard rank_8 = 0xffULL << 56;

// The eight directions: the first four raise the square number, the last
// four (each the opposite of the one four before it) lower it.
enum direction : int { north, east, north_east, north_west, south, west, south_west, south_east };
constexpr int direction_file[8] = {0, 1, 1, -1, 0, -1, -1, 1};
constexpr int direction_rank[8] = {1, 0, 1, 1, -1, 0, -1, -1};

struct attack_tables {
    bitboard knight[64];
    bitboard king[64];
    bitboard pawn[2][64];  // the squares a pawn of the colour on the square attacks
    bitboard ray[8][64];   // the squares from the square to the edge, the square excluded
    bitboard between[64][64];  // the squares strictly between two squares on a line, or none
    bitboard line[64][64];     // the whole line through two squares on a line, or none
    bitboard bishop_reach[64];  // a bishop's squares on an empty board
    bitboard rook_reach[64];    // a rook's squares on an empty board
};

constexpr bool on_board(int file, int rank) { return file >= 0 && file < 8 && rank >= 0 && rank < 8; }

constexpr bitboard steps(int sq, const int (&df)[8], const int (&dr)[8], int count) {
    bitboard b = 0;
    for (int i = 0; i < count; ++i) {
        const int f = file_of(sq) + df[i], r = rank_of(sq) + dr[i];
        if (on_board(f, r)) b |= bit(square_at(f, r));
    }
    return b;
}

constexpr attack_tables make_attack_tables() {
    attack_tables t{};
    constexpr int knight_df[8] = {1, 2, 2, 1, -1, -2, -2, -1};
    constexpr int knight_dr[8] = {2, 1, -1, -2, -2, -1, 1, 2};
    constexpr int white_df[8] = {-1, 1}, white_dr[8] = {1, 1};
    constexpr int black_df[8] = {-1, 1}, black_dr[8] = {-1, -1};
    for (int sq = 0; sq < 64; ++sq) {
        t.knight[sq] = steps(sq, knight_df, knight_dr, 8);
        t.king[sq] = steps(sq, direction_file, direction_rank, 8);
        t.pawn[white][sq] = steps(sq, white_df, white_dr, 2);
        t.pawn[black][sq] = steps(sq, black_df, black_dr, 2);
        for (int d = 0; d < 8; ++d) {
            bitboard passed = 0;
            int f = file_of(sq) + direction_file[d], r = rank_of(sq) + direction_rank[d];
            for (; on_board(f, r); f += direction_file[d], r += direction_rank[d]) {
                const int to = square_at(f, r);
                t.between[sq][to] = passed;
                passed |= bit(to);
            }
            t.ray[d][sq] = passed;
            if (d == north || d == east || d == south || d == west) {
                t.rook_reach[sq] |= passed;
            } else {
                t.bishop_reach[sq] |= passed;
            }
        }
    }
    for (int sq = 0; sq < 64; ++sq) {
        for (int d = 0; d < 8; ++d) {
            const bitboard whole = t.ray[d][sq] | t.ray[(d + 4) & 7][sq] | bit(sq);
            for (bitboard b = t.ray[d][sq]; b; b &= b - 1) t.line[sq][std::countr_zero(b)] = whole;
        }
    }
    return t;
}

inline constexpr attack_tables tables = make_attack_tables();

// The squares along a direction that raises the square number up to and
// including the first occupied one. The square h8 has no ray in any such
// direction, so it stands in for "no blocker".
inline bitboard ray_up(int d, int sq, bitboard occupied) {
    const bitboard ray = tables.ray[d][sq];
    return ray ^ tables.ray[d][std::countr_zero((ray & occupied) | bit(63))];
}
// The same for a direction that lowers it; a1 stands in for "no blocker".
inline bitboard ray_down(int d, int sq, bitboard occupied) {
    const bitboard ray = tables.ray[d][sq];
    return ray ^ tables.ray[d][63 - std::countl_zero((ray & occupied) | 1)];
}

inline bitboard rook_attacks(int sq, bitboard occupied) {
    return ray_up(north, sq, occupied) | ray_up(east, sq, occupied) | ray_down(south, sq, occupied) |
           ray_down(west, sq, occupied);
}
inline bitboard bishop_attacks(int sq, bitboard occupied) {
    return ray_up(north_east, sq, occupied) | ray_up(north_west, sq, occupied) |
           ray_down(south_west, sq, occupied) | ray_down(south_east, sq, occupied);
}

// The squares a knight, bishop, rook or queen on `sq` attacks.
inline bitboard piece_attacks(piece_kind kind, int sq, bitboard occupied) {
    switch (kind) {
        case knight: return tables.knight[sq];
        case bishop: return bishop_attacks(sq, occupied);
        case rook: return rook_attacks(sq, occupied);
        case queen: return bishop_attacks(sq, occupied) | rook_attacks(sq, occupied);
        default: return 0;
    }
}

// The pieces of `by` that attack `sq` with the board occupied as `occupied`
// (which may differ from the position's, to see through a moving piece).
// Only pieces also in `pieces` count, so that a captured piece can be left out.
inline bitboard attackers(const position& pos, int sq, bitboard occupied, color by, bitboard pieces) {
    const bitboard own = pos.by_color[by] & pieces;
    const bitboard diagonal = pos.by_kind[bishop] | pos.by_kind[queen];
    const bitboard straight = pos.by_kind[rook] | pos.by_kind[queen];
    return own & ((tables.pawn[by ^ 1][sq] & pos.by_kind[pawn]) | (tables.knight[sq] & pos.by_kind[knight]) |
                  (tables.king[sq] & pos.by_kind[king]) | (bishop_attacks(sq, occupied) & diagonal) |
                  (rook_attacks(sq, occupied) & straight));
}

// Whether a piece of `by` attacks `sq` with the board occupied as
// `occupied`: the same question as attackers(), answered with the cheap
// tests first and a slider's rays followed only when one stands on a line
// through the square.
inline bool attacked(const position& pos, int sq, bitboard occupied, color by) {
    const bitboard own = pos.by_color[by];
    if (own & ((tables.pawn[by ^ 1][sq] & pos.by_kind[pawn]) | (tables.knight[sq] & pos.by_kind[knight]) |
               (tables.king[sq] & pos.by_kind[king]))) {
        return true;
    }
    const bitboard diagonal = own & (pos.by_kind[bishop] | pos.by_kind[queen]) & tables.bishop_reach[sq];
    const bitboard straight = own & (pos.by_kind[rook] | pos.by_kind[queen]) & tables.rook_reach[sq];
    for (bitboard s = diagonal | straight; s; s &= s - 1) {
        if (!(tables.between[sq][std::countr_zero(s)] & occupied)) return true;
    }
    return false;
}

inline int king_square(const position& pos, color c) {
    return std::countr_zero(pos.by_color[c] & pos.by_kind[king]);
}

// Whether the side to move may take en passant with its pawn on `from` onto
// `to` (the position's en passant square, or the square a pawn of the other
// side has just passed) without leaving its king attacked: the square behind
// `to` must hold a pawn of the other side, `to` must be empty, and with both
// pawns gone and the capturing one on `to`, no piece may attack the king.
// This is the one test of en passant, for generating moves, for setting the
// square after a double step and for reading it from FEN.
bool en_passant_allowed(const position& pos, int from, int to);

// The en passant square of `pos` with the square `passed` just passed by a
// pawn's double step (or named by FEN): `passed` when a pawn of the side to
// move may take there (en_passant_allowed), else no_square.
square en_passant_square(const position& pos, int passed);

// The rook's move in a castling move: from its corner to the square the
// king passes over.
struct rook_step {
    int from, to;
};
constexpr rook_step castling_rook(const move& m) {
    return m.to > m.from ? rook_step{m.from + 3, m.from + 1} : rook_step{m.from - 4, m.from - 1};
}

// The kinds of piece asked for, as a set of bits.
constexpr unsigned kind_bit(piece_kind k) { return 1u << k; }
constexpr unsigned all_kinds = 0x7e;

// Writes the legal moves of the side to move at `out`, which has room for
// move_list::max_moves, and returns their number: those of the pieces of
// `kinds` to the squares of `to_mask` (all of them with ~0 and all_kinds),
// in an order fixed by the position. Castling is the king's move to g or c.
int generate_moves(const position& pos, move* out, bitboard to_mask, unsigned kinds);

// The two ways of writing the placement that write_placement chooses
// between: the plain one, and the one with SSSE3 byte shuffles, which
// declines (returns false, writes nothing) on a processor without them and
// otherwise sets `length`. Both write the same bytes, with the contract of
// write_placement.
std::size_t write_placement_plain(const position& pos, char* out);
bool write_placement_shuffled(const position& pos, char* out, std::size_t& length);

// Whether a legal move of the side to move attacks the other king once made:
// by the piece moved (or the rook castled) or by a slider it uncovers. The
// same answer as in_check of the position after the move, without making it.
bool gives_check(const position& pos, const move& m);

// The number of legal moves of the side to move, counted without writing
// them (the same count as generate_moves gives for all of them).
int count_moves(const position& pos);

// Whether the side to move has a legal move.
bool has_legal_move(const position& pos);

}  // namespace chess::board
