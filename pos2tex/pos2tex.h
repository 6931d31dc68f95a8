// pos2tex: a list of position records to a LaTeX document of diagrams for
// the `chess` style.
#pragma once

#include "pos2tex/board.h"
#include "record/byte_io.h"

namespace pos2tex {

// Indexed by piece kind 1 to 6; a pawn's entry has a blank for its letter.
inline constexpr char piece_letters[] = " KQRBN ";

enum side : int { white = 1, black = -1 };

enum class list_result { complete, count_differs };

// Writes one side's entries, kings first, then queens, rooks, bishops,
// knights and pawns, each kind in board order, separated by commas. A side's
// square with no piece kind is counted but has no entry: then the result is
// count_differs, with the count and the entries written.
struct piece_list {
    list_result result;
    int squares;
    int entries;
};
piece_list write_piece_list(const board& squares, side of, record::output_buffer& out);

// The whole program over an input and two outputs; returns the exit status.
int run(record::byte_source input, record::byte_sink output, record::byte_sink diagnostics);

}  // namespace pos2tex
