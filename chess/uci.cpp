// Moves read in UCI: the strict form checked here, then the one move it can
// name found among the legal moves of the piece on its from-square to its
// to-square, as the generator makes them (generate_moves_to, which read_san
// calls for the same text): the list that write_san needs is the one looked
// in, and no notation is read twice. Most moves of a game are plainly
// legal, and are taken by a fast path first, which declines the rest.
#include "chess/attacks.h"
#include "chess/bits.h"
#include "chess/chess.h"
#include "chess/internal.h"
#include "chess/write_fen.h"

namespace chess {

namespace {

bool is_file(char c) { return c >= 'a' && c <= 'h'; }
bool is_rank(char c) { return c >= '1' && c <= '8'; }

// The move from `from` to `to` when it is plainly legal and the only move of
// its kind to the square: a pawn's step or capture (no promotion, no en
// passant) or a knight's, bishop's, rook's or queen's move that leaves its
// king unattacked, and no other piece of the kind reaching the square
// (which would make more candidates). Declines (false) everything else, to be read by
// the generator; what it takes is the generator's move, field for field.
bool plain_move(const position& pos, int from, int to, move& out) {
    const color us = pos.side, them = static_cast<color>(us ^ 1);
    const bitboard own = pos.by_color[us], theirs = pos.by_color[them];
    const bitboard occupied = own | theirs;
    const bitboard to_bit = board::bit(to);
    const piece_kind kind = pos.kind_at[from];
    if (own & to_bit) return false;
    if (kind == pawn) {
        if (to_bit & (board::rank_1 | board::rank_8) || to == pos.en_passant) return false;
        const bitboard pawns = own & pos.by_kind[pawn];
        if (theirs & to_bit) {
            // A capture, by this pawn alone.
            if ((board::tables.pawn[them][to] & pawns) != board::bit(from)) return false;
        } else {
            // A step of one, or of two from the start with the square between empty.
            const int forward = us == white ? 8 : -8;
            const bool start = board::rank_of(from) == (us == white ? 1 : 6);
            if (to != from + forward &&
                !(start && to == from + 2 * forward && !(occupied & board::bit(from + forward)))) {
                return false;
            }
        }
    } else if (kind == knight || kind == bishop || kind == rook || kind == queen) {
        if (board::attackers_of_kind(kind, to, occupied, own & pos.by_kind[kind]) != board::bit(from)) return false;
    } else {
        return false;
    }
    // Legal when no piece of the other side attacks the king once the piece
    // has moved, in check or not. (A piece taken on `to` still counts as an
    // attacker here: such a move is declined, not taken.)
    if (board::attacked(pos, board::king_square(pos, us), (occupied ^ board::bit(from)) | to_bit, them)) return false;
    out = move{};
    out.from = static_cast<square>(from);
    out.to = static_cast<square>(to);
    out.kind = kind;
    out.captured = pos.kind_at[to];
    return true;
}

}  // namespace

san_result read_uci(const position& pos, std::string_view text, move& out, move_list& candidates) {
    candidates.count = 0;
    if (text.size() != 4 && text.size() != 5) return san_unreadable;
    if (!is_file(text[0]) || !is_rank(text[1]) || !is_file(text[2]) || !is_rank(text[3])) return san_unreadable;
    piece_kind promotion = no_kind;
    if (text.size() == 5) {
        if (text[4] != 'q' && text[4] != 'r' && text[4] != 'b' && text[4] != 'n') return san_unreadable;
        promotion = board::kind_of_letter[text[4]];
    }
    const int from = board::square_at(text[0] - 'a', text[1] - '1');
    const int to = board::square_at(text[2] - 'a', text[3] - '1');
    if (!(pos.by_color[pos.side] & board::bit(from))) return san_illegal;
    if (promotion == no_kind && plain_move(pos, from, to, out)) {
        candidates.moves[0] = out;
        candidates.count = 1;
        return san_ok;
    }
    candidates.count = board::generate_moves_to(pos, candidates.moves, to, pos.kind_at[from]);
    // A move to the last rank without a letter names four promotions, and
    // so none; a letter after a move that promotes nothing names none.
    const move* named = nullptr;
    for (int i = 0; i < candidates.count; ++i) {
        const move& m = candidates.moves[i];
        if (m.from == from && m.promotion == promotion) named = &m;
    }
    if (named == nullptr) return san_illegal;
    out = *named;
    return san_ok;
}

}  // namespace chess
