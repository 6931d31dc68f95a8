// A position written as a whole FEN record and a move as UCI writes it: the
// forms other programs read, for data work.
#pragma once

#include <cstddef>

#include "chess/chess.h"

namespace chess {

// The longest FEN record write_fen writes: a placement of 71 bytes, the
// side, four castling letters, an en passant square and two counters of
// ten digits, with five spaces between.
inline constexpr std::size_t max_fen = 71 + 1 + 4 + 2 + 10 + 10 + 5;

// Writes `pos` as a FEN record of six fields into `out`, which must have
// room for max_fen + 1 bytes (the byte after the record may be written
// over): the placement, w or b, the castling rights as they stand (KQkq, or
// -), the en passant square (set only where an en passant capture is legal,
// as a position keeps it) or -, the halfmove clock and the move number.
// Returns the record's length; no NUL is written. read_fen of the record
// gives back `pos`.
std::size_t write_fen(const position& pos, char* out);

// The longest move write_uci writes.
inline constexpr std::size_t max_uci = 5;

// Writes a move in UCI into `out`, which must have room for max_uci bytes:
// its from- and to-square (castling as the king's move of two files, e1g1)
// and for a promotion the new piece's letter in lowercase (e7e8q). Returns
// the length, 4 or 5.
std::size_t write_uci(const move& m, char* out);

// Reads a move written in UCI (all of `text`): a from- and a to-square in
// lowercase and, for a promotion only, the new piece's letter in lowercase
// (e7e8q); castling as the king's move of two files (e1g1). On san_ok `out`
// is the legal move it names, and `candidates` holds what read_san leaves
// there for write_san; san_unreadable for any other form (e2-e4, Nf3, e7e8Q,
// the null move 0000), san_illegal for a move that is not legal here (a
// promotion without its letter among them); `out` is unchanged then.
san_result read_uci(const position& pos, std::string_view text, move& out, move_list& candidates);

}  // namespace chess
