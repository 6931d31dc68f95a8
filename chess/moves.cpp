// Legal move generation: the king's moves to unattacked squares, then, unless
// in double check, every other piece's moves within the check mask (the
// checker and the squares between it and the king) and, for a pinned piece,
// along its pin line; castling and en passant by their own tests.
#include <bit>
#include <cassert>
#include <cstddef>

#include "chess/attacks.h"
#include "chess/bits.h"
#include "chess/chess.h"
#include "chess/internal.h"

namespace chess {

using board::bit;
using board::drop_lowest;
using board::more_than_one;
using board::pop_lowest;
using board::tables;

namespace {

constexpr piece_kind promotion_order[4] = {queen, rook, bishop, knight};

// A move's fields packed into a word whose bytes are the move's own, so
// that std::bit_cast turns the one into the other: each field shifted to
// the place of its byte, in either byte order. The generator tells what
// several moves share (the square, the kind, what stands there) once, adds
// in what differs, and puts each move down as one store.
using packed_move = std::uint64_t;
static_assert(sizeof(move) == sizeof(packed_move));
static_assert(std::endian::native == std::endian::little || std::endian::native == std::endian::big);

constexpr packed_move packed_field(std::size_t offset, unsigned value) {
    assert(value <= 0xff);
    const std::size_t byte = std::endian::native == std::endian::little ? offset : sizeof(move) - 1 - offset;
    return packed_move{value} << (8 * byte);
}
constexpr packed_move packed_from(int from) { return packed_field(offsetof(move, from), static_cast<unsigned>(from)); }
constexpr packed_move packed(int from, int to, piece_kind kind, piece_kind captured) {
    return packed_from(from) | packed_field(offsetof(move, to), static_cast<unsigned>(to)) |
           packed_field(offsetof(move, kind), kind) | packed_field(offsetof(move, captured), captured);
}
constexpr packed_move packed_promotion(piece_kind promotion) {
    return packed_field(offsetof(move, promotion), promotion);
}
constexpr packed_move packed_en_passant = packed_field(offsetof(move, en_passant), 1);
constexpr packed_move packed_castling = packed_field(offsetof(move, castling), 1);

// Writes moves into a move_list's array (one of max_moves).
struct emitter {
    const position& pos;
    move* out;
    int count = 0;

    void put(packed_move value) {
        assert(count < move_list::max_moves);
        out[count] = std::bit_cast<move>(value);
        assert(board::well_formed(pos, out[count]));
        ++count;
    }
    void add(int from, int to, piece_kind kind) { put(packed(from, to, kind, pos.kind_at[to])); }
    void add_all(int from, bitboard targets, piece_kind kind) {
        while (targets) add(from, pop_lowest(targets), kind);
    }
    // A pawn's move to the last rank as its four promotions.
    void add_promotions(packed_move plain) {
        for (piece_kind p : promotion_order) put(plain | packed_promotion(p));
    }
    void add_pawn(int from, int to) {
        const packed_move plain = packed(from, to, pawn, pos.kind_at[to]);
        if (bit(to) & (board::rank_1 | board::rank_8)) {
            add_promotions(plain);
        } else {
            put(plain);
        }
    }
    // Pawn moves to the squares of `targets`, each from `distance` behind.
    void add_pawns(bitboard targets, int distance) {
        for (bitboard t = targets & ~(board::rank_1 | board::rank_8); t;) {
            const int to = pop_lowest(t);
            put(packed(to - distance, to, pawn, pos.kind_at[to]));
        }
        for (bitboard t = targets & (board::rank_1 | board::rank_8); t;) {
            const int to = pop_lowest(t);
            add_pawn(to - distance, to);
        }
    }
    void add_en_passant(int from, int to) { put(packed(from, to, pawn, pawn) | packed_en_passant); }
    void add_castling(int from, int to) { put(packed(from, to, king, no_kind) | packed_castling); }
};

// Counts the moves an emitter would write.
struct counter {
    int count = 0;

    static int bits(bitboard b) { return board::count_bits(b); }
    void add(int, int, piece_kind) { ++count; }
    void add_all(int, bitboard targets, piece_kind) { count += bits(targets); }
    void add_pawn(int, int to) { count += (bit(to) & (board::rank_1 | board::rank_8)) ? 4 : 1; }
    // Each target once, and three more for a promotion's other kinds (rare:
    // counted only when there is one).
    void add_pawns(bitboard targets, int) {
        count += bits(targets);
        if (const bitboard promoting = targets & (board::rank_1 | board::rank_8)) count += 3 * bits(promoting);
    }
    void add_en_passant(int, int) { ++count; }
    void add_castling(int, int) { ++count; }
};

// The castling moves to the squares of `to_mask`, by the castling rules of
// the side to move: the right, and the squares that must be empty and that
// must not be attacked (the king is not in check here). A right implies king
// and rook on their squares.
template <class sink>
void add_castling(const position& pos, sink& e, bitboard occupied, bitboard to_mask) {
    const color them = static_cast<color>(pos.side ^ 1);
    for (int long_side = 0; long_side < 2; ++long_side) {
        const board::castling_rule& c = board::castling_rule_of(pos.side, long_side != 0);
        if (!(pos.castling & c.right) || !(to_mask & bit(c.king_to)) || (occupied & c.must_be_empty)) continue;
        // The squares still to look at, up to the first attacked one.
        bitboard left = c.must_not_be_attacked;
        while (left && !board::attacked(pos, board::lowest_square(left), occupied, them)) board::drop_lowest(left);
        if (!left) e.add_castling(c.king_from, c.king_to);
    }
}

}  // namespace

namespace board {

bool well_formed(const position& pos, const move& m) {
    const bitboard own = pos.by_color[pos.side];
    if (m.from >= 64 || m.to >= 64 || m.from == m.to) return false;
    if (!(own & bit(m.from)) || pos.kind_at[m.from] != m.kind || (own & bit(m.to))) return false;
    if (m.captured != (m.en_passant ? pawn : pos.kind_at[m.to])) return false;
    const bool to_last_rank = m.kind == pawn && (bit(m.to) & (rank_1 | rank_8));
    if ((m.promotion != no_kind) != to_last_rank || (to_last_rank && (m.promotion < knight || m.promotion > queen))) {
        return false;
    }
    return (!m.en_passant || m.kind == pawn) && (!m.castling || m.kind == king);
}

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

void set_en_passant_square(position& pos, int passed) {
    pos.en_passant = no_square;
    const bitboard takers = tables.pawn[pos.side ^ 1][passed] & pos.by_color[pos.side] & pos.by_kind[pawn];
    for (bitboard t = takers; t; drop_lowest(t)) {
        if (en_passant_allowed(pos, lowest_square(t), passed)) {
            pos.en_passant = static_cast<square>(passed);
            return;
        }
    }
}

namespace {

// What the king of the side to move asks of every other move: the pieces
// that give check, the own pieces pinned to it, and the squares a move
// must reach to answer a single check (all of them when there is none).
struct king_guard {
    int king;
    bitboard checkers;
    bitboard pinned;
    bitboard answers;

    // The pin rule: the squares of `moves` left to a piece on `from` (not
    // the king) by its pin, those on the line through it and the king when
    // it is pinned, all of them otherwise. (A pinned knight keeps none, so
    // the generators leave pinned knights out before asking.)
    bitboard within_pin(int from, bitboard moves) const {
        if (pinned & bit(from)) moves &= tables.line[king][from];
        return moves;
    }
    // The pieces of `from` (not the king) that may move to the square of
    // `to_bit`, when there is no double check: the square answers the check
    // if there is one, and each pinned piece keeps to its pin.
    bitboard allowed_to(bitboard from, bitboard to_bit) const {
        if (!(answers & to_bit)) return 0;
        for (bitboard p = from & pinned; p;) {
            const int sq = pop_lowest(p);
            if (!within_pin(sq, to_bit)) from ^= bit(sq);
        }
        return from;
    }
};

// The checkers and the pinned pieces at once: every enemy slider on a line
// through the king checks it with nothing between them, and pins an own
// piece that stands alone between them. (Inlined into both generators, so
// that the guard stays in registers.)
inline __attribute__((always_inline)) king_guard guard_of(const position& pos) {
    const color us = pos.side;
    const bitboard own = pos.by_color[us];
    const bitboard other = pos.by_color[us ^ 1];
    const bitboard occupied = own | other;
    const int k = king_square(pos, us);
    const bitboard diagonal = other & (pos.by_kind[bishop] | pos.by_kind[queen]);
    const bitboard straight = other & (pos.by_kind[rook] | pos.by_kind[queen]);
    bitboard checkers = other & ((tables.pawn[us][k] & pos.by_kind[pawn]) | (tables.knight[k] & pos.by_kind[knight]));
    bitboard pinned = 0;
    for (bitboard s = (tables.bishop_reach[k] & diagonal) | (tables.rook_reach[k] & straight); s;) {
        const int sniper = pop_lowest(s);
        const bitboard between = tables.between[k][sniper] & occupied;
        if (!between) {
            checkers |= bit(sniper);
        } else if (!more_than_one(between) && (between & own)) {
            pinned |= between;
        }
    }
    const bitboard answers = checkers ? tables.between[k][lowest_square(checkers)] | checkers : ~bitboard{0};
    return {k, checkers, pinned, answers};
}

// The king's moves to the squares of `targets` that no piece of the other
// side attacks once it stands there.
template <class sink>
inline __attribute__((always_inline)) void add_king_moves(const position& pos, sink& e, int k, bitboard targets,
                                                          bitboard occupied) {
    const bitboard without_king = occupied ^ bit(k);
    const color them = static_cast<color>(pos.side ^ 1);
    for (bitboard t = targets & ~pos.by_color[pos.side]; t;) {
        const int to = pop_lowest(t);
        if (!attacked(pos, to, without_king, them)) e.add(k, to, king);
    }
}

// The en passant captures, when the square is among `to_mask`.
template <class sink>
void add_en_passant(const position& pos, sink& e, bitboard to_mask) {
    if (pos.en_passant == no_square || !(to_mask & bit(pos.en_passant))) return;
    const bitboard pawns = pos.by_color[pos.side] & pos.by_kind[pawn];
    for (bitboard b = tables.pawn[pos.side ^ 1][pos.en_passant] & pawns; b;) {
        const int from = pop_lowest(b);
        if (en_passant_allowed(pos, from, pos.en_passant)) e.add_en_passant(from, pos.en_passant);
    }
}

// The set `b` moved by `d` squares, up the board for a positive `d`.
template <int d>
constexpr bitboard shifted(bitboard b) {
    if constexpr (d > 0) {
        return b << d;
    } else {
        return b >> -d;
    }
}

// The pawn moves of the side `Us` (the side to move) to the squares of
// `target`, with the other side's pieces on `other` and the board occupied
// as `occupied`: written once for both sides as seen from `Us`, `up` the
// step towards the other side, the captures a step up and a file towards
// the a-file or the h-file.
template <color Us, class sink>
inline __attribute__((always_inline)) void add_pawn_moves(const position& pos, sink& e, const king_guard& guard,
                                                          bitboard target, bitboard other, bitboard occupied) {
    constexpr int up = Us == white ? 8 : -8;
    constexpr int up_west = up - 1, up_east = up + 1;
    constexpr bitboard third_rank = Us == white ? rank_1 << 16 : rank_8 >> 16;
    constexpr int second_rank = Us == white ? 1 : 6;
    const bitboard pawns = pos.by_color[Us] & pos.by_kind[pawn];

    // Pawns not pinned, all at once: the steps of one and two squares and
    // the captures to either side, each set with its distance.
    const bitboard free = pawns & ~guard.pinned;
    const bitboard one = shifted<up>(free) & ~occupied;
    e.add_pawns(one & target, up);
    e.add_pawns(shifted<up>(one & third_rank) & ~occupied & target, 2 * up);
    e.add_pawns(shifted<up_west>(free & ~file_a) & other & target, up_west);
    e.add_pawns(shifted<up_east>(free & ~file_h) & other & target, up_east);

    // Pinned pawns one by one, along their pin lines.
    for (bitboard b = pawns & guard.pinned; b;) {
        const int from = pop_lowest(b);
        bitboard moves = tables.pawn[Us][from] & other;
        const int ahead = from + up;
        if (!(occupied & bit(ahead))) {
            moves |= bit(ahead);
            if (rank_of(from) == second_rank && !(occupied & bit(ahead + up))) moves |= bit(ahead + up);
        }
        for (bitboard t = guard.within_pin(from, moves & target); t;) e.add_pawn(from, pop_lowest(t));
    }
}

// The generator itself, over a sink that either writes the moves (emitter)
// or only counts them (counter): the same moves either way.
template <class sink>
void generate(const position& pos, sink& e, bitboard to_mask, unsigned kinds) {
    const color us = pos.side;
    const color them = static_cast<color>(us ^ 1);
    const bitboard own = pos.by_color[us];
    const bitboard other = pos.by_color[them];
    const bitboard occupied = own | other;
    const king_guard guard = guard_of(pos);
    const int k = guard.king;
    const bitboard pinned = guard.pinned;

    if (kinds & kind_bit(king)) add_king_moves(pos, e, k, tables.king[k] & to_mask, occupied);
    if (more_than_one(guard.checkers)) return;

    // The squares the other pieces may go to: in check, only those that
    // answer it; out of check, castling too. (The guard's answers are all
    // squares then, but the branch on the rare check is cheaper than the
    // mask, in the generator's hottest path.)
    bitboard target = ~own & to_mask;
    if (guard.checkers) {
        target &= guard.answers;
    } else if ((kinds & kind_bit(king)) && (pos.castling & castling_rights_of.of[us])) {
        add_castling(pos, e, occupied, to_mask);
    }

    // The squares of `moves` left to a piece on `from` (not the king): those
    // of `target`, held to the piece's pin.
    auto allowed = [&](int from, bitboard moves) { return guard.within_pin(from, moves & target); };

    if (kinds & kind_bit(knight)) {
        for (bitboard b = own & pos.by_kind[knight] & ~pinned; b;) {
            const int from = pop_lowest(b);
            e.add_all(from, tables.knight[from] & target, knight);
        }
    }
    if (kinds & kind_bit(bishop)) {
        for (bitboard b = own & pos.by_kind[bishop]; b;) {
            const int from = pop_lowest(b);
            e.add_all(from, allowed(from, bishop_attacks(from, occupied)), bishop);
        }
    }
    if (kinds & kind_bit(rook)) {
        for (bitboard b = own & pos.by_kind[rook]; b;) {
            const int from = pop_lowest(b);
            e.add_all(from, allowed(from, rook_attacks(from, occupied)), rook);
        }
    }
    if (kinds & kind_bit(queen)) {
        for (bitboard b = own & pos.by_kind[queen]; b;) {
            const int from = pop_lowest(b);
            e.add_all(from, allowed(from, bishop_attacks(from, occupied) | rook_attacks(from, occupied)), queen);
        }
    }
    if (!(kinds & kind_bit(pawn))) return;

    if (us == white) {
        add_pawn_moves<white>(pos, e, guard, target, other, occupied);
    } else {
        add_pawn_moves<black>(pos, e, guard, target, other, occupied);
    }
    add_en_passant(pos, e, to_mask);
}

// add_castling and add_en_passant for generate_to, through an emitter of
// their own that writes on after `e`'s moves: so that `e` itself never
// leaves generate_to's registers for those rare calls.
inline void add_castling_apart(const position& pos, emitter& e, bitboard occupied, bitboard to_mask) {
    emitter rest{pos, e.out + e.count};
    add_castling(pos, rest, occupied, to_mask);
    e.count += rest.count;
    assert(e.count <= move_list::max_moves);
}
inline void add_en_passant_apart(const position& pos, emitter& e, bitboard to_mask) {
    emitter rest{pos, e.out + e.count};
    add_en_passant(pos, rest, to_mask);
    e.count += rest.count;
    assert(e.count <= move_list::max_moves);
}

// The same moves when they all go to one square `to` and are of one kind:
// found from the square, by the pieces of the kind that reach it, rather
// than from every piece; each is then held to the king's guard as above, by
// the same rules. This is how a move read or written is looked for.
// (Inlined into its one caller, with the emitter's count in a register.)
template <class sink>
inline __attribute__((always_inline)) void generate_to(const position& pos, sink& e, int to, piece_kind kind) {
    const color us = pos.side;
    const bitboard own = pos.by_color[us];
    const bitboard occupied = own | pos.by_color[us ^ 1];
    const bitboard to_bit = bit(to);
    if (own & to_bit) return;
    const bitboard pieces = own & pos.by_kind[kind];
    bitboard from = 0;
    switch (kind) {
        case king: {
            const int k = lowest_square(pieces);
            if (tables.king[k] & to_bit) add_king_moves(pos, e, k, to_bit, occupied);
            if ((pos.castling & castling_rights_of.of[us]) && !attacked(pos, k, occupied, static_cast<color>(us ^ 1))) {
                add_castling_apart(pos, e, occupied, to_bit);
            }
            return;
        }
        case pawn:
            if (occupied & to_bit) {
                from = tables.pawn[us ^ 1][to] & pieces;  // a capture
            } else {
                // A step of one square, or of two from the start (a pawn on
                // its second rank two squares behind, the one between empty).
                const bitboard behind = us == white ? to_bit >> 8 : to_bit << 8;
                from = pieces & behind;
                if (!from && !(occupied & behind)) {
                    const bitboard start_rank = us == white ? rank_1 << 8 : rank_8 >> 8;
                    from = pieces & start_rank & (us == white ? behind >> 8 : behind << 8);
                }
            }
            break;
        default: from = attackers_of_kind(kind, to, occupied, pieces); break;
    }
    if (!from && !(kind == pawn && to == pos.en_passant)) return;
    const king_guard guard = guard_of(pos);
    if (more_than_one(guard.checkers)) return;
    if (kind == knight) from &= ~guard.pinned;
    // Every move but its from-square told once (what it takes, whether it
    // promotes), each from-square then added in.
    const packed_move to_square = packed(0, to, kind, pos.kind_at[to]);
    const bool promotes = kind == pawn && (to_bit & (rank_1 | rank_8));
    for (from = guard.allowed_to(from, to_bit); from;) {
        const int sq = pop_lowest(from);
        if (promotes) {
            e.add_promotions(to_square | packed_from(sq));
        } else {
            e.put(to_square | packed_from(sq));
        }
    }
    if (kind == pawn && to == pos.en_passant) add_en_passant_apart(pos, e, to_bit);
}

}  // namespace

int generate_moves_to(const position& pos, move* out, int to, piece_kind kind) {
    assert(to >= 0 && to < 64 && kind >= pawn && kind <= king);
    emitter e{pos, out};
    generate_to(pos, e, to, kind);
    return e.count;
}

int generate_moves(const position& pos, move* out, bitboard to_mask, unsigned kinds) {
    assert((kinds & ~all_kinds) == 0);
    if (to_mask && !more_than_one(to_mask) && kinds && !more_than_one(kinds)) {
        return generate_moves_to(pos, out, lowest_square(to_mask), static_cast<piece_kind>(std::countr_zero(kinds)));
    }
    emitter e{pos, out};
    generate(pos, e, to_mask, kinds);
    return e.count;
}

int count_moves(const position& pos) {
    counter c;
    generate(pos, c, ~bitboard{0}, all_kinds);
    assert(c.count < move_list::max_moves);
    return c.count;
}

namespace {

// Whether a piece of the side to move on `sq`, whose reach on an empty board
// is `reach`, attacks the other king on `k` with the board occupied as
// `occupied`: the king within the reach, and nothing between them (there is
// never anything between for a pawn's or a knight's step).
inline bool sees_king(int sq, bitboard reach, int k, bitboard occupied) {
    return (reach & bit(k)) && !(tables.between[sq][k] & occupied);
}

// Whether a slider of the side to move, other than the `movers`, sees the
// other king on `k` with the board occupied as `occupied`.
inline bool slider_sees_king(const position& pos, int k, bitboard movers, bitboard occupied) {
    const bitboard own = pos.by_color[pos.side] & ~movers;
    const bitboard diagonal = own & (pos.by_kind[bishop] | pos.by_kind[queen]) & tables.bishop_reach[k];
    const bitboard straight = own & (pos.by_kind[rook] | pos.by_kind[queen]) & tables.rook_reach[k];
    for (bitboard s = diagonal | straight; s; drop_lowest(s)) {
        if (!(tables.between[k][lowest_square(s)] & occupied)) return true;
    }
    return false;
}

// gives_check for castling and en passant, which always take the whole
// look for a discovered check: castling moves two pieces, en passant takes a
// second one away. (Apart, so that the plain moves' test stays small.)
__attribute__((noinline)) bool special_move_gives_check(const position& pos, const move& m, int k) {
    // The board after the move: the king or pawn gone from `from` and on
    // `to`, the pawn taken en passant gone, the castling rook moved.
    bitboard occupied = ((pos.by_color[white] | pos.by_color[black]) ^ bit(m.from)) | bit(m.to);
    bitboard movers = bit(m.from) | bit(m.to);
    if (m.en_passant) {
        occupied ^= bit(m.to ^ 8);
    } else {
        const castling_rule& c = castling_rule_of(m);
        occupied ^= bit(c.rook_from) | bit(c.rook_to);
        movers |= bit(c.rook_from) | bit(c.rook_to);
        if (sees_king(c.rook_to, tables.rook_reach[c.rook_to], k, occupied)) return true;
    }
    if (sees_king(m.to, piece_reach.of[pos.side][m.kind][m.to], k, occupied)) return true;
    return slider_sees_king(pos, k, movers, occupied);
}

}  // namespace

bool gives_check(const position& pos, const move& m) {
    assert(well_formed(pos, m));
    const int k = king_square(pos, static_cast<color>(pos.side ^ 1));
    if (m.castling || m.en_passant) return special_move_gives_check(pos, m, k);
    // Directly, by the piece moved, when the king is within its reach; or
    // discovered, by a slider that stayed where it was and now sees the
    // king, when the move leaves a square on a line through the king (the
    // only way a plain move opens one). Most moves do neither, and are
    // told so before the board after the move is made up.
    const piece_kind placed = m.promotion != no_kind ? m.promotion : m.kind;
    const bitboard reach = piece_reach.of[pos.side][placed][m.to];
    const bool opens_line = piece_reach.of[white][queen][k] & bit(m.from);
    if (!(reach & bit(k)) && !opens_line) return false;
    const bitboard occupied = ((pos.by_color[white] | pos.by_color[black]) ^ bit(m.from)) | bit(m.to);
    if (sees_king(m.to, reach, k, occupied)) return true;
    return opens_line && slider_sees_king(pos, k, bit(m.from) | bit(m.to), occupied);
}

bool has_legal_move(const position& pos) {
    // The king's moves first, the cheapest to count and, after a check, the
    // likeliest to exist; the other pieces' only when it has none.
    counter king_moves;
    generate(pos, king_moves, ~bitboard{0}, kind_bit(king));
    if (king_moves.count > 0) return true;
    counter others;
    generate(pos, others, ~bitboard{0}, all_kinds & ~kind_bit(king));
    return others.count > 0;
}

}  // namespace board

void legal_moves(const position& pos, move_list& out) {
    out.count = board::generate_moves(pos, out.moves, ~bitboard{0}, board::all_kinds);
}

bool in_check(const position& pos) {
    const bitboard occupied = pos.by_color[white] | pos.by_color[black];
    return board::attacked(pos, board::king_square(pos, pos.side), occupied, static_cast<color>(pos.side ^ 1));
}

namespace {

std::uint64_t count_leaves(const position& pos, int depth) {
    if (depth == 1) return static_cast<std::uint64_t>(board::count_moves(pos));
    move_list list;
    const move* buffer = list.moves;
    const int n = board::generate_moves(pos, list.moves, ~bitboard{0}, board::all_kinds);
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
