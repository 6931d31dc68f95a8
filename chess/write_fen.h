// A position written as a whole FEN record, a move as UCI writes it, and a
// move as a position record's token: the forms other programs read.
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

// The longest move token write_token writes.
inline constexpr std::size_t max_token = 10;

// Writes a legal move as the move token of a position record into `out`,
// which must have room for max_token bytes, and returns the byte after it:
// the piece's letter, the from-square, x and the taken piece's letter, the
// to-square, = and the new piece's letter (Pe2e4, Bb5xNc6, Pe7e8=Q, Ke1g1),
// the one form in which the programs that make records write a move.
inline char* write_token(const move& m, char* out) {
    *out++ = kind_letters[m.kind];
    out = put_square_name(out, m.from);
    if (m.captured != no_kind) {
        *out++ = 'x';
        *out++ = kind_letters[m.captured];
    }
    out = put_square_name(out, m.to);
    if (m.promotion != no_kind) {
        *out++ = '=';
        *out++ = kind_letters[m.promotion];
    }
    return out;
}

// Reads a move written in UCI (all of `text`): a from- and a to-square in
// lowercase and, for a promotion only, the new piece's letter in lowercase
// (e7e8q); castling as the king's move of two files (e1g1). On san_ok `out`
// is the legal move it names, and `candidates` holds what read_san leaves
// there for write_san; san_unreadable for any other form (e2-e4, Nf3, e7e8Q,
// the null move 0000), san_illegal for a move that is not legal here (a
// promotion without its letter among them); `out` is unchanged then.
san_result read_uci(const position& pos, std::string_view text, move& out, move_list& candidates);

}  // namespace chess
