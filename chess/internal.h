// The declarations that the files of chess/ share with one another (and
// with its tests and fuzz target), beyond the contract of chess.h: the
// letters read back into kinds, the castling table, the test of en passant,
// the move generator and the questions answered with it, and the two ways
// of writing the placement.
#pragma once

#include <cstddef>
#include <cstdint>

#include "chess/attacks.h"
#include "chess/bits.h"
#include "chess/chess.h"

namespace chess::board {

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

// Castling, one rule for each right: the king's and the rook's squares
// before and after, the squares between them that must be empty, and the
// squares the king crosses and lands on, which no piece of the other side
// may attack (nor may it attack the king where it stands: castling out of
// check is no move). The rights' bits are 1 << the rule's index. The rights
// that a move keeps, the castling moves generated, the rook's move when one
// is made, the rights that FEN may give and the square that O-O or O-O-O
// names are all read from this table.
struct castling_rule {
    castling_right right;
    color side;
    square king_from, king_to;
    square rook_from, rook_to;
    bitboard must_be_empty;
    bitboard must_not_be_attacked;
};
inline constexpr castling_rule castling_rules[4] = {
    {white_short, white, 4, 6, 7, 5, bit(5) | bit(6), bit(5) | bit(6)},
    {white_long, white, 4, 2, 0, 3, bit(1) | bit(2) | bit(3), bit(3) | bit(2)},
    {black_short, black, 60, 62, 63, 61, bit(61) | bit(62), bit(61) | bit(62)},
    {black_long, black, 60, 58, 56, 59, bit(57) | bit(58) | bit(59), bit(59) | bit(58)},
};

static_assert([] {
    for (int i = 0; i < 4; ++i) {
        const castling_rule& r = castling_rules[i];
        if (r.right != 1 << i || r.side != i / 2 || (r.king_to < r.king_from) != (i % 2 == 1)) return false;
    }
    return true;
}());

// The rule of a side's short or long castling.
constexpr const castling_rule& castling_rule_of(color side, bool long_side) {
    return castling_rules[2 * side + (long_side ? 1 : 0)];
}

// The rule of a castling move (the king's move from king_from to king_to).
constexpr const castling_rule& castling_rule_of(const move& m) {
    return castling_rule_of(m.from < 8 ? white : black, m.to < m.from);
}

// The rights of each side, all its rules' together.
inline constexpr auto castling_rights_of = [] {
    struct table {
        std::uint8_t of[2];
    } t{};
    for (const castling_rule& r : castling_rules) t.of[r.side] |= r.right;
    return t;
}();

// The castling rights that survive a move from or to each square: a king or
// rook that leaves its square, or a rook taken on it, ends its rights.
inline constexpr auto castling_keep = [] {
    struct table {
        std::uint8_t keep[64];
    } t{};
    for (auto& k : t.keep) k = 15;
    for (const castling_rule& r : castling_rules) {
        t.keep[r.king_from] &= static_cast<std::uint8_t>(~r.right);
        t.keep[r.rook_from] &= static_cast<std::uint8_t>(~r.right);
    }
    return t;
}();

// Whether the side to move may take en passant with its pawn on `from` onto
// `to` (the position's en passant square, or the square a pawn of the other
// side has just passed) without leaving its king attacked: the square behind
// `to` must hold a pawn of the other side, `to` must be empty, and with both
// pawns gone and the capturing one on `to`, no piece may attack the king.
// This is the one test of en passant, for generating moves, for setting the
// square after a double step and for reading it from FEN.
bool en_passant_allowed(const position& pos, int from, int to);

// Sets the en passant square of `pos` for the square `passed` just passed by
// a pawn's double step (or named by FEN): `passed` when a pawn of the side to
// move may take there (en_passant_allowed), else no_square. (It sets the
// square rather than returning it so that make_move ends in a jump to it.)
void set_en_passant_square(position& pos, int passed);

// Whether `m` has the form of a move of the side to move in `pos`, as the
// generator makes them: both squares on the board, the piece of its kind of
// the side to move on its from-square, nothing of that side's on its
// to-square, what it takes what stands there (a pawn behind it for en
// passant), a promotion to a knight, bishop, rook or queen exactly when a
// pawn reaches the last rank, en passant only by a pawn, castling only by
// the king. What the code that takes a move asserts of it (it is no test of
// legality).
bool well_formed(const position& pos, const move& m);

// The kinds of piece asked for, as a set of bits.
constexpr unsigned kind_bit(piece_kind k) { return 1u << k; }
constexpr unsigned all_kinds = 0x7e;

// Writes the legal moves of the side to move at `out`, which has room for
// move_list::max_moves, and returns their number: those of the pieces of
// `kinds` to the squares of `to_mask` (all of them with ~0 and all_kinds),
// in an order fixed by the position. Castling is the king's move to g or c.
// With one square and one kind this is generate_moves_to.
int generate_moves(const position& pos, move* out, bitboard to_mask, unsigned kinds);

// The same for the moves of one kind to one square (`out` as above), found
// from the square, by the pieces of the kind that reach it, and held to the
// same rules: what reading or writing one move looks for.
int generate_moves_to(const position& pos, move* out, int to, piece_kind kind);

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
