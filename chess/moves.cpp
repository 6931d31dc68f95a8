// Legal move generation: the king's moves to unattacked squares, then, unless
// in double check, every other piece's moves within the check mask (the
// checker and the squares between it and the king) and, for a pinned piece,
// along its pin line; castling and en passant by their own tests.
#include <bit>

#include "chess/board.h"
#include "chess/chess.h"

namespace chess {

using board::bit;
using board::tables;

namespace {

constexpr piece_kind promotion_order[4] = {queen, rook, bishop, knight};

struct emitter {
    const position& pos;
    move* out;
    int count = 0;

    void add(int from, int to, piece_kind kind) {
        move& m = out[count++];
        m.from = static_cast<square>(from);
        m.to = static_cast<square>(to);
        m.kind = kind;
        m.captured = pos.kind_at[to];
        m.promotion = no_kind;
        m.en_passant = false;
        m.castling = false;
    }
    void add_all(int from, bitboard targets, piece_kind kind) {
        for (; targets; targets &= targets - 1) add(from, std::countr_zero(targets), kind);
    }
    void add_pawn(int from, int to) {
        if (bit(to) & (board::rank_1 | board::rank_8)) {
            for (piece_kind p : promotion_order) {
                add(from, to, pawn);
                out[count - 1].promotion = p;
            }
        } else {
            add(from, to, pawn);
        }
    }
    void add_special(int from, int to, bool en_passant) {
        add(from, to, en_passant ? pawn : king);
        move& m = out[count - 1];
        m.en_passant = en_passant;
        m.castling = !en_passant;
        if (en_passant) m.captured = pawn;
    }
};

// The castling moves: the right, empty squares between king and rook, and
// the king's squares on the way and at the end unattacked (the king is not
// in check here). A right implies king and rook on their squares.
void add_castling(const position& pos, emitter& e, bitboard occupied) {
    const color us = pos.side;
    const color them = static_cast<color>(us ^ 1);
    const int base = us == white ? 0 : 56;
    const std::uint8_t short_right = us == white ? white_short : black_short;
    const std::uint8_t long_right = us == white ? white_long : black_long;
    const bitboard all = ~bitboard{0};
    if ((pos.castling & short_right) && !(occupied & (bit(base + 5) | bit(base + 6))) &&
        !board::attackers(pos, base + 5, occupied, them, all) &&
        !board::attackers(pos, base + 6, occupied, them, all)) {
        e.add_special(base + 4, base + 6, false);
    }
    if ((pos.castling & long_right) && !(occupied & (bit(base + 1) | bit(base + 2) | bit(base + 3))) &&
        !board::attackers(pos, base + 3, occupied, them, all) &&
        !board::attackers(pos, base + 2, occupied, them, all)) {
        e.add_special(base + 4, base + 2, false);
    }
}

}  // namespace

namespace board {

bool en_passant_allowed(const position& pos, int from, int to) {
    const color us = pos.side;
    const color them = static_cast<color>(us ^ 1);
    const int taken = to ^ 8;  // the square behind `to`, seen from the capturing side
    const bitboard occupied = pos.by_color[white] | pos.by_color[black];
    if (!(pos.by_color[us] & pos.by_kind[pawn] & bit(from))) return false;
    if (!(tables.pawn[us][from] & bit(to)) || (occupied & bit(to))) return false;
    if (!(pos.by_color[them] & pos.by_kind[pawn] & bit(taken))) return false;
    // The pawn must have come from two squares behind: `to` is on the third
    // rank from the other side and the square it left is empty.
    if (rank_of(to) != (us == white ? 5 : 2) || (occupied & bit(to ^ 24))) return false;
    const bitboard after = (occupied ^ bit(from) ^ bit(taken)) | bit(to);
    return !attackers(pos, king_square(pos, us), after, them, ~bit(taken));
}

int generate_moves(const position& pos, move* out) {
    emitter e{pos, out};
    const color us = pos.side;
    const color them = static_cast<color>(us ^ 1);
    const bitboard own = pos.by_color[us];
    const bitboard other = pos.by_color[them];
    const bitboard occupied = own | other;
    const int k = king_square(pos, us);
    const bitboard all = ~bitboard{0};

    const bitboard checkers = attackers(pos, k, occupied, them, all);
    const bitboard without_king = occupied ^ bit(k);
    for (bitboard t = tables.king[k] & ~own; t; t &= t - 1) {
        const int to = std::countr_zero(t);
        if (!attackers(pos, to, without_king, them, all)) e.add(k, to, king);
    }
    if (checkers & (checkers - 1)) return e.count;

    bitboard target = ~own;
    if (checkers) {
        target = tables.between[k][std::countr_zero(checkers)] | checkers;
    } else {
        add_castling(pos, e, occupied);
    }

    // The pinned pieces: own pieces alone between the king and an enemy
    // slider that sees the king through them.
    const bitboard diagonal = other & (pos.by_kind[bishop] | pos.by_kind[queen]);
    const bitboard straight = other & (pos.by_kind[rook] | pos.by_kind[queen]);
    bitboard pinned = 0;
    for (bitboard s = (bishop_attacks(k, other) & diagonal) | (rook_attacks(k, other) & straight); s; s &= s - 1) {
        const bitboard between = tables.between[k][std::countr_zero(s)] & occupied;
        if (!(between & (between - 1)) && (between & own)) pinned |= between;
    }

    auto allowed = [&](int from, bitboard moves) {
        moves &= target;
        if (pinned & bit(from)) moves &= tables.line[k][from];
        return moves;
    };

    for (bitboard b = own & pos.by_kind[knight] & ~pinned; b; b &= b - 1) {
        const int from = std::countr_zero(b);
        e.add_all(from, tables.knight[from] & target, knight);
    }
    for (bitboard b = own & pos.by_kind[bishop]; b; b &= b - 1) {
        const int from = std::countr_zero(b);
        e.add_all(from, allowed(from, bishop_attacks(from, occupied)), bishop);
    }
    for (bitboard b = own & pos.by_kind[rook]; b; b &= b - 1) {
        const int from = std::countr_zero(b);
        e.add_all(from, allowed(from, rook_attacks(from, occupied)), rook);
    }
    for (bitboard b = own & pos.by_kind[queen]; b; b &= b - 1) {
        const int from = std::countr_zero(b);
        e.add_all(from, allowed(from, bishop_attacks(from, occupied) | rook_attacks(from, occupied)), queen);
    }

    const int forward = us == white ? 8 : -8;
    const int start_rank = us == white ? 1 : 6;
    for (bitboard b = own & pos.by_kind[pawn]; b; b &= b - 1) {
        const int from = std::countr_zero(b);
        bitboard moves = tables.pawn[us][from] & other;
        const int one = from + forward;
        if (!(occupied & bit(one))) {
            moves |= bit(one);
            if (rank_of(from) == start_rank && !(occupied & bit(one + forward))) moves |= bit(one + forward);
        }
        for (bitboard t = allowed(from, moves); t; t &= t - 1) e.add_pawn(from, std::countr_zero(t));
        if (pos.en_passant != no_square && (tables.pawn[us][from] & bit(pos.en_passant)) &&
            en_passant_allowed(pos, from, pos.en_passant)) {
            e.add_special(from, pos.en_passant, true);
        }
    }
    return e.count;
}

bool has_legal_move(const position& pos) {
    move_list list;
    return generate_moves(pos, list.moves) > 0;
}

}  // namespace board

void legal_moves(const position& pos, move_list& out) { out.count = board::generate_moves(pos, out.moves); }

bool in_check(const position& pos) {
    const bitboard occupied = pos.by_color[white] | pos.by_color[black];
    return board::attackers(pos, board::king_square(pos, pos.side), occupied, static_cast<color>(pos.side ^ 1),
                            ~bitboard{0}) != 0;
}

namespace {

std::uint64_t count_leaves(const position& pos, int depth) {
    move_list list;
    const move* buffer = list.moves;
    const int n = board::generate_moves(pos, list.moves);
    if (depth == 1) return static_cast<std::uint64_t>(n);
    std::uint64_t total = 0;
    for (int i = 0; i < n; ++i) {
        position next = pos;
        make_move(next, buffer[i]);
        total += count_leaves(next, depth - 1);
    }
    return total;
}

}  // namespace

std::uint64_t perft(const position& pos, int depth) { return depth <= 0 ? 1 : count_leaves(pos, depth); }

}  // namespace chess
