// The board's geometry and the attack sets of the pieces, for the files of
// chess/ only: constant tables computed at compile time, and the questions
// of attack (which pieces attack a square, whether any does) that every
// rule of movement is built on.
#pragma once

#include <cassert>
#include <cstdint>

#include "chess/bits.h"
#include "chess/chess.h"

namespace chess::board {

constexpr int file_of(int sq) { return sq & 7; }
constexpr int rank_of(int sq) { return sq >> 3; }
constexpr int square_at(int file, int rank) { return rank * 8 + file; }

constexpr bitboard rank_1 = 0xffULL;
constexpr bitboard rank_8 = 0xffULL << 56;
constexpr bitboard file_a = 0x0101010101010101ULL;
constexpr bitboard file_h = file_a << 7;

// The eight directions: the first four raise the square number, the last
// four (each the opposite of the one four before it) lower it.
enum direction : int { north, east, north_east, north_west, south, west, south_west, south_east };
constexpr int direction_file[8] = {0, 1, 1, -1, 0, -1, -1, 1};
constexpr int direction_rank[8] = {1, 0, 1, 1, -1, 0, -1, -1};

struct attack_tables {
    bitboard knight[64];
    bitboard king[64];
    bitboard pawn[2][64];       // the squares a pawn of the colour on the square attacks
    bitboard ray[8][64];        // the squares from the square to the edge, the square excluded
    bitboard between[64][64];   // the squares strictly between two squares on a line, or none
    bitboard line[64][64];      // the whole line through two squares on a line, or none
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
            for (bitboard b = t.ray[d][sq]; b;) t.line[sq][pop_lowest(b)] = whole;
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
    return ray ^ tables.ray[d][lowest_square((ray & occupied) | bit(63))];
}
// The same for a direction that lowers it; a1 stands in for "no blocker".
inline bitboard ray_down(int d, int sq, bitboard occupied) {
    const bitboard ray = tables.ray[d][sq];
    return ray ^ tables.ray[d][highest_square((ray & occupied) | 1)];
}

inline bitboard rook_attacks(int sq, bitboard occupied) {
    return ray_up(north, sq, occupied) | ray_up(east, sq, occupied) | ray_down(south, sq, occupied) |
           ray_down(west, sq, occupied);
}
inline bitboard bishop_attacks(int sq, bitboard occupied) {
    return ray_up(north_east, sq, occupied) | ray_up(north_west, sq, occupied) | ray_down(south_west, sq, occupied) |
           ray_down(south_east, sq, occupied);
}

// The squares that a piece of each colour and kind on each square attacks
// on an empty board (a pawn's depend on its colour, the others' do not):
// where a king must stand to be in check from it, and, the attack of a
// knight, bishop, rook or queen being the same both ways, where such a
// piece must stand to reach the square. None for a king.
inline constexpr auto piece_reach = [] {
    struct table {
        bitboard of[2][8][64];
    } t{};
    for (int c = white; c <= black; ++c) {
        for (int sq = 0; sq < 64; ++sq) {
            t.of[c][pawn][sq] = tables.pawn[c][sq];
            t.of[c][knight][sq] = tables.knight[sq];
            t.of[c][bishop][sq] = tables.bishop_reach[sq];
            t.of[c][rook][sq] = tables.rook_reach[sq];
            t.of[c][queen][sq] = tables.bishop_reach[sq] | tables.rook_reach[sq];
        }
    }
    return t;
}();

// The pieces of `pieces`, all of one kind (a knight, bishop, rook or queen),
// that attack `sq` with the board occupied as `occupied`: those within the
// kind's reach of it with nothing between them and it. (Found from the few
// pieces in reach rather than by following the square's rays.)
inline bitboard attackers_of_kind(piece_kind kind, int sq, bitboard occupied, bitboard pieces) {
    bitboard found = pieces & piece_reach.of[white][kind][sq];
    if (kind == knight) return found;
    for (bitboard s = found; s;) {
        const int from = pop_lowest(s);
        if (tables.between[sq][from] & occupied) found ^= bit(from);
    }
    return found;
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
    for (bitboard s = diagonal | straight; s; drop_lowest(s)) {
        if (!(tables.between[sq][lowest_square(s)] & occupied)) return true;
    }
    return false;
}

// The square of the king of `c`, who has one in every position.
inline int king_square(const position& pos, color c) {
    const bitboard k = pos.by_color[c] & pos.by_kind[king];
    assert(k != 0 && !more_than_one(k));
    return lowest_square(k);
}

}  // namespace chess::board
