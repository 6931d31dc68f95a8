// A null move: the side to move passes, as annotators write `--` in a game.
#pragma once

#include <cstdint>
#include <string_view>

#include "chess/chess.h"

namespace chess {

// Whether the side to move may pass: not while it is in check, for then the
// side that passed would stand in check with the other to move, which is no
// position.
bool may_pass(const position& pos);

// Passes the move of `pos`, for which may_pass holds, to the other side: the
// pieces and castling rights stay, the en passant square is cleared, the
// halfmove clock goes up by one and, after Black's pass, the move number.
void make_null_move(position& pos);

// What a move of a game's score reads as: a legal move in SAN, a pass (the
// null move, written `--` or `Z0`, where may_pass holds), or what is wrong.
enum class score_move : std::uint8_t { move, pass, unreadable, pass_in_check, illegal, ambiguous };

// Reads `text` in `pos` as read_san does, `out` and `candidates` with it. A
// null move is no SAN: it is told apart only once reading fails, so that a
// move costs no test for it.
inline score_move read_score_move(const position& pos, std::string_view text, move& out, move_list& candidates) {
    switch (read_san(pos, text, out, candidates)) {
        case san_ok: return score_move::move;
        case san_illegal: return score_move::illegal;
        case san_ambiguous: return score_move::ambiguous;
        case san_unreadable: break;
    }
    if (text != "--" && text != "Z0") return score_move::unreadable;
    return may_pass(pos) ? score_move::pass : score_move::pass_in_check;
}

// The words for what is wrong with a move that reads as `r`, neither a move
// nor a pass: "unreadable move", "null move" (a pass in check), "illegal
// move" or "ambiguous move".
inline const char* score_move_fault(score_move r) {
    switch (r) {
        case score_move::pass_in_check: return "null move";
        case score_move::illegal: return "illegal move";
        case score_move::ambiguous: return "ambiguous move";
        case score_move::unreadable:
        case score_move::move:
        case score_move::pass: break;
    }
    return "unreadable move";
}

}  // namespace chess
