// The conversion of a run of games, for pgn2pos's one thread and for each
// of its jobs: what run() is built of.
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

// How a conversion ended: whether a game was cut short, the errno of a
// failed read and of a failed write (0 when none), and whether memory ran
// out.
struct part_end {
    bool any_cut = false;
    int read_error = 0;
    int write_error = 0;
    bool out_of_memory = false;
};

// Converts the games of `input`, whose first byte stands at `from`, the
// first game being number games_before + 1, to `output` through a buffer of
// io::output_buffer::capacity bytes and its lines on `diagnostics` (the
// buffer flushed before each); stops at the end of the input, a failed
// read, or the first event after a failed write. Says nothing of the
// failures: settle() does.
part_end convert(io::byte_source input, place from, std::uint64_t games_before, io::byte_sink output,
                 io::byte_sink diagnostics, options opts);

// convert() in `workspace`, workspace_size() bytes from malloc that the
// caller keeps (a worker of --jobs, for all its parts).
std::size_t workspace_size();
part_end convert_in(void* workspace, io::byte_source input, place from, std::uint64_t games_before,
                    io::byte_sink output, io::byte_sink diagnostics, options opts);

// The exit status of a run that ended so, with its one line about a failed
// read or write, or memory that ran out, on `diagnostics`.
int settle(part_end end, io::byte_sink diagnostics);

// How run_jobs splits its input: a part ends where the first game begins
// that starts `part` bytes or more after the part's start; the input is
// read in batches of one part for each job (at most 16), and at least
// `batch` bytes; what is left of a batch after its last part that holds
// `most` bytes (a single game that long) is not split any more, and the
// rest of the input is converted in the calling thread.
struct split_sizes {
    std::size_t part = 256 * 1024;
    std::size_t most = 1024 * 1024;
    std::size_t batch = 64 * 1024;
};

// run() with opts.jobs threads (0: one per core), over parts of `sizes`.
int run_jobs(io::byte_source input, io::byte_sink output, io::byte_sink diagnostics, options opts,
             split_sizes sizes = {});

}  // namespace pgn2pos
