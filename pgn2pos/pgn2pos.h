// pgn2pos: chess games in PGN to position records, one record for the
// position before each move of each game's main line:
//
//   rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR/ w Pe2e4 game 1, 1. e4
//
// or, with --fen, one line of four fields between tabs for each: the FEN of
// the position, the move in UCI, the SAN and the game number:
//
//   rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1	e2e4	e4	1
//
// and with --tags=Site,Result, after the game number, the values of those
// tags in the game, between tabs (tag_list_ok() says which lists it takes).
#pragma once

#include <cstddef>
#include <string_view>

#include "io/byte_io.h"
#include "pgn2pos/pgn_reader.h"

namespace pgn2pos {

struct options {
    bool first_only = false;     // --first: only each game's first move
    bool fen = false;            // --fen: FEN lines instead of records
    bool header = false;         // --header: a first line naming the --fen columns
    std::string_view tags = {};  // --tags: the names of tags, between commas, for --fen's columns (empty: none)
    unsigned jobs = 1;           // --jobs: threads converting games (0: one per core)
};

// The most tags --tags names.
inline constexpr std::size_t max_tags = 64;

// Whether `list` is one that --tags takes: 1 to max_tags names between
// commas, each of 1 to 32 letters, digits or '_' (a tag name as PGN writes
// it, as long as the reader keeps one). A name may come more than once.
bool tag_list_ok(std::string_view list);

enum exit_status : int {
    status_done = 0,        // every game was read whole
    status_game_cut = 1,    // at least one game was cut short (said on diagnostics)
    status_io_failure = 2,  // reading or writing failed (said on diagnostics)
};

// The whole program over an input and two outputs; returns the exit status.
// Records go to `output` through a buffer; each game cut short gets one line
// on `diagnostics`, "pgn2pos: game G, line L: WHAT", written after the
// records before it have been handed to `output`. A failed read or write
// ends the run with one line, "pgn2pos: read error: REASON" or "pgn2pos:
// write error: REASON" (a failed write outranks a failed read), and status 2.
//
// With `jobs` other than 1, games are converted by that many threads (and
// one reading, one writing); the bytes handed to `output` and `diagnostics`,
// in the same calls, and the status are those of one thread.
int run(io::byte_source input, io::byte_sink output, io::byte_sink diagnostics, options opts);

// run() over a part of an input: `input` holds its bytes from a game's
// start, at `from` (a place that the reader gave), after games_before
// games, to a game's start or the end. Records, lines and messages are those
// of the whole run for that part, so that the parts' outputs, in order,
// are the whole run's (with --header, the first line only where `from` is
// the input's first byte).
int run_part(io::byte_source input, place from, std::uint64_t games_before, io::byte_sink output,
             io::byte_sink diagnostics, options opts);

}  // namespace pgn2pos
