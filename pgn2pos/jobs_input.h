// The input side of --jobs: the input read in batches, the game starts of
// each batch found by a pool of scanning threads and merged, and the parts
// cut at them handed to the workers through the part store.
#pragma once

#include <cstddef>

#include "io/byte_io.h"
#include "pgn2pos/jobs.h"
#include "pgn2pos/jobs_parts.h"

namespace pgn2pos::jobs {

// The most stretches a batch is scanned in at once.
inline constexpr std::size_t max_stretches = 16;

// Reads `input`, whose first byte stands at `from` after games_before
// games, to its end (or until the store stops), handing out its parts to
// `store` in order; each batch is scanned in `stretches`
// stretches, by the caller and up to stretches - 1 threads of its own,
// which are gone when it returns. Returns the part left for the caller to
// convert with the rest of the input (one whose game reached sizes.most
// bytes), or nullptr. Memory that ran out is said in the store.
part* split_input(part_store& store, io::byte_source input, place from, std::uint64_t games_before, split_sizes sizes,
                  std::size_t stretches);

}  // namespace pgn2pos::jobs
