// The conversion of a run of games, from a game's start in the input to
// its end: the events of the PGN reader played by the rules of chess and
// written as records or --fen lines, with a line on standard error for each
// game cut short. pgn2pos's one thread is one such run; each part of
// --jobs is another.
#pragma once

#include <cstddef>
#include <cstdint>

#include "io/byte_io.h"
#include "pgn2pos/pgn2pos.h"
#include "pgn2pos/pgn_reader.h"

namespace pgn2pos {

// The most a record or a --fen line takes: the room asked of the output
// buffer before each is written, so that it is flushed where one is asked
// for and fewer bytes are free.
inline constexpr std::size_t max_line = 160;

// The room that each line of a run with `opts` asks of its output buffer:
// max_line, and for --tags the most that its columns take.
std::size_t line_room(const options& opts);

// How a conversion ended: whether a game was cut short, the errno of a
// failed read and of a failed write (0 when none), and whether memory ran
// out.
struct conversion_end {
    bool any_cut = false;
    int read_error = 0;
    int write_error = 0;
    bool out_of_memory = false;
};

// Converts the games of `input`, whose first byte stands at `from`, the
// first game being number games_before + 1, to `output` through a buffer of
// io::output_buffer::capacity bytes and its lines on `diagnostics` (the
// buffer flushed before each), each line asking line_room(opts) of the
// buffer; with --header, and `from` the input's first byte, the first line
// names the columns. Stops at the end of the input, a failed
// read, or the first event after a failed write. Says nothing of the
// failures: settle() does.
conversion_end convert_games(io::byte_source input, place from, std::uint64_t games_before, io::byte_sink output,
                             io::byte_sink diagnostics, options opts);

// convert_games() in `workspace`, workspace_size() bytes from malloc that
// the caller keeps (a worker of --jobs, for all its parts).
std::size_t workspace_size();
conversion_end convert_games_in(void* workspace, io::byte_source input, place from, std::uint64_t games_before,
                                io::byte_sink output, io::byte_sink diagnostics, options opts);

// The exit status of a run that ended so, with its one line about a failed
// read or write, or memory that ran out, on `diagnostics`.
int settle(conversion_end end, io::byte_sink diagnostics);

}  // namespace pgn2pos
