// fen2pos: lists of positions to position records, one record for each good
// line of the input: FEN (six fields, or four), EPD (four fields and
// operations), or a puzzle CSV, recognised by its header line
// (PuzzleId,FEN,Moves,Rating,...):
//
//   r1bqkbnr/pppp1ppp/2n5/4p3/2B1P3/5Q2/PPPP1PPP/RNB1K1NR w KQkq - 2 3
//   r1bqkbnr/pppp1ppp/2n5/4p3/2B1P3/5Q2/PPPP1PPP/RNB1K1NR/ w -0000
//
//   6k1/5ppp/8/8/8/8/8/R5K1 w - - bm Ra8#; id "mate.1";
//   6k1/5ppp/8/8/8/8/8/R5K1/ w Ra1a8 mate.1
//
// A line with no move (a FEN, an EPD line without bm) gives the record of a
// position without a move (record/no_move.h). With --normalize, each good
// line gives the checked position as a FEN of six fields instead.
#pragma once

#include "io/byte_io.h"

namespace fen2pos {

struct options {
    bool normalize = false;  // --normalize: FEN lines instead of records
};

enum exit_status : int {
    status_done = 0,        // every line converted
    status_bad_line = 1,    // at least one line skipped (said on diagnostics)
    status_io_failure = 2,  // reading or writing failed (said on diagnostics)
};

// The longest line (or CSV row, its quoted line feeds included) read; a
// longer one is a bad line.
inline constexpr std::size_t max_line = 16 * 1024;

// The most bytes of a record's comment, cut at the start of a character.
inline constexpr std::size_t max_comment = 1023;

// The whole program over an input and two outputs; returns the exit status.
// Each bad line gets one line on `diagnostics`, "fen2pos: line N: WHAT",
// written after the records before it have been handed to `output`. A
// failed read or write ends the run with one line, "fen2pos: read error:
// REASON" or "fen2pos: write error: REASON", and status 2.
int run(io::byte_source input, io::byte_sink output, io::byte_sink diagnostics, options opts);

}  // namespace fen2pos
