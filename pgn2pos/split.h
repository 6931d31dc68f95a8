// pgn2pos --split and the parts that --from and --to name: a file's game
// starts, found by the PGN reader alone (the rule of pgn_reader.h, as
// --jobs finds them), without converting.
#pragma once

#include <cstdint>

#include "io/byte_io.h"
#include "pgn2pos/pgn_reader.h"

namespace pgn2pos {

// A game's start: its place and the number of games before it.
struct game_start {
    place at;
    std::uint64_t games_before = 0;
};

// The most parts --split makes.
inline constexpr std::uint64_t max_split_parts = 1'000'000;

// Reads `input`, of `size` bytes, to its end and writes, for k from 1 to
// parts - 1, the first game start at or after byte k * size / parts, as
// "OFFSET\tGAME\tLINE\n" (its offset, its game's number, its line): each
// start once, in order, and never the input's first byte, so that fewer
// lines come where games are fewer than parts. Returns the exit status
// (2 after a failed read or write, said on `diagnostics`).
// (parts from 1 to max_split_parts)
int write_splits(io::byte_source input, std::uint64_t size, std::uint64_t parts, io::byte_sink output,
                 io::byte_sink diagnostics);

enum class part_check : std::uint8_t {
    ok,
    from_not_a_start,  // `from` is not a game's start, or not of that game and line
    to_not_a_start,    // `to` is neither a game's start nor the end
    read_failed,       // (read_error says why)
};

// Reads `input` from its first byte up to `to` at least, to tell whether
// the part [from, to) is one that --split could give: `from` the input's
// first byte or a game's start (of game first_game and at line first_line,
// where those are not 0), `to` a game's start after it or `size`. Its
// start goes to `start`.
part_check find_part(io::byte_source input, std::uint64_t size, std::uint64_t from, std::uint64_t to,
                     std::uint64_t first_game, std::uint64_t first_line, game_start& start, int& read_error);

}  // namespace pgn2pos
