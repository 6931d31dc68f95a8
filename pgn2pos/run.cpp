// run(): the whole program, in one thread or with --jobs.
#include "io/byte_io.h"
#include "pgn2pos/convert_games.h"
#include "pgn2pos/jobs.h"
#include "pgn2pos/pgn2pos.h"

namespace pgn2pos {

// The whole input is treated as the part that begins at a default place with no games before it,
// so both functions share one path.
int run(io::byte_source input, io::byte_sink output, io::byte_sink diagnostics, options opts) {
    return run_part(input, place{}, 0, output, diagnostics, opts);
}

int run_part(io::byte_source input, place from, std::uint64_t games_before, io::byte_sink output,
             io::byte_sink diagnostics, options opts) {
    // Any value but 1, 0 included, goes to run_jobs.
    if (opts.jobs != 1) return run_jobs(input, output, diagnostics, opts, {}, from, games_before);
    return settle(convert_games(input, from, games_before, output, diagnostics, opts), diagnostics);
}

}  // namespace pgn2pos
