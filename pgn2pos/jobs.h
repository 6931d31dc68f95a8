// pgn2pos --jobs: the input split at the start of games, found by the PGN
// reader itself, into parts that worker threads convert, each as one
// thread would from that game on, and whose records and lines a writer
// thread hands on in order, in the very blocks that one thread would write.
//
// The threads: the caller's reads the input in batches and splits them,
// with up to 15 more that scan a batch's stretches for where games begin
// (jobs_input.h); `jobs` workers convert the parts (jobs.cpp); one writes
// them in order (jobs_output.h). At most max_parts(jobs) parts are held at
// a time, each of about split_sizes::part bytes of PGN (more when a game in
// it is longer) with its records, besides the batch being split. When what
// is left of a batch after its last part reaches split_sizes::most bytes (a
// game that long), the input is no longer split: from there on the caller
// converts the rest itself, after the parts before it are written, so that
// memory stays bounded.
#pragma once

#include <cstddef>

#include "io/byte_io.h"
#include "pgn2pos/pgn2pos.h"
#include "pgn2pos/pgn_reader.h"

namespace pgn2pos {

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

// run() (or run_part() from `from`, after games_before games) with
// opts.jobs threads (0: one per core), over parts of `sizes`: the same
// bytes in the same calls, and the same status.
int run_jobs(io::byte_source input, io::byte_sink output, io::byte_sink diagnostics, options opts,
             split_sizes sizes = {}, place from = {}, std::uint64_t games_before = 0);

}  // namespace pgn2pos
