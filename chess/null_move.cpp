/*
 * Tests for and makes a pass, editing the position in place.
 */
#include "chess/null_move.h"

namespace chess {

bool may_pass(const position& pos) { return !in_check(pos); }

void make_null_move(position& pos) {
    // Must precede the flip below, or White's passes would be counted instead.
    if (pos.side == black) ++pos.move_number;
    pos.side = pos.side == white ? black : white;
    pos.en_passant = no_square;
    ++pos.halfmove_clock;
}

}  // namespace chess
