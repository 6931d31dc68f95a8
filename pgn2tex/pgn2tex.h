// pgn2tex: chess games in PGN to a LaTeX document that prints each game as a
// chess book does: a heading from the tags, the score with the main line in
// bold, comments and variations in roman, NAGs as their symbols, and board
// diagrams after the moves chosen (by default those that a comment marks
// with [#]). The document uses the style pgn2tex.sty.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "io/byte_io.h"

namespace pgn2tex {

// Which positions get a diagram (--diagrams=LIST).
struct diagram_choice {
    bool given = false;       // a --diagrams was given; otherwise the defaults (see below)
    bool marked = true;       // after the moves a comment marks ([#], or # as a word)
    bool last = false;        // the final position
    bool start = false;       // the starting position
    std::uint32_t every = 0;  // after every N-th move of White (0: none)
    static constexpr std::size_t max_numbers = 64;
    std::uint32_t numbers[max_numbers] = {};  // after these moves of the main line
    bool black[max_numbers] = {};             // 14 (White's) or 14... (Black's)
    std::size_t count = 0;
};

// Reads the comma-separated LIST of --diagrams (marked, last, start,
// every=N, 14, 23..., none) into `out`; false when an item is none of those.
bool read_diagrams(std::string_view list, diagram_choice& out);

struct options {
    bool letters = false;       // --letters: piece letters, not figurines
    bool clocks = false;        // --clocks: [%clk] times after the moves
    bool one_per_page = false;  // --one-per-page: each game on a new page
    bool body = false;          // --body: the games only, no preamble
    diagram_choice diagrams;
};

enum exit_status : int {
    status_done = 0,        // every game printed whole
    status_game_cut = 1,    // a game, or a variation, cut short (said on diagnostics)
    status_io_failure = 2,  // reading or writing failed (said on diagnostics)
};

// The whole program over an input and two outputs; returns the exit status.
// Each fault gets one line on `diagnostics` in pgn2pos's form with
// pgn2tex's name ("pgn2tex: game G, line L: WHAT"). Without a --diagrams,
// the diagrams are the marked ones, the starting position of a game from a
// FEN tag, and the final position of a game that marks none.
int run(io::byte_source input, io::byte_sink output, io::byte_sink diagnostics, const options& opts);

}  // namespace pgn2tex
