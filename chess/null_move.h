// A null move: the side to move passes, as annotators write `--` in a game.
#pragma once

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

}  // namespace chess
