// The record of a position without a move: its move token, the one form
// that every program writes and reads.
//
//   6k1/5ppp/8/8/8/8/8/R5K1/ w -0000 a back-rank exercise
//
// A record keeps a move token whatever it holds, since the readers of the
// format take the next run of non-blank bytes for one. The token "-0000"
// has no piece (position 0, which no reader looks at) and the move squares
// "0000", UCI's null move: so the move line of pos2fen is "0000", which
// programs that read UCI take for no move, and pos2tex writes "\ply 0000",
// which the chess style typesets without complaint (as "00x00": no piece on
// a square it does not know). Any record whose move squares are "0000" is
// read as having no move.
#pragma once

#include <array>
#include <string_view>

namespace record {

inline constexpr std::string_view no_move_token = "-0000";

// Whether a record's move squares (from-file, from-rank, to-file, to-rank)
// are those of the no-move form.
constexpr bool is_no_move(const std::array<unsigned char, 4>& move) {
    return move[0] == '0' && move[1] == '0' && move[2] == '0' && move[3] == '0';
}

}  // namespace record
