// The document of a diagram sheet: a list of position records to a LaTeX
// document for pos2pdf's style sheet.sty, each board with its coordinates,
// the mark of the side to move and its caption, taken from the record.
//
// A record of pgn2pos, whose line ends in "game G, N. SAN" (or "N... SAN"),
// is captioned with the game's own move, "N. SAN", and a heading "Game G"
// comes before the first board of each game. Any other record shows its
// comment, if it has one, and then its move in the long form for the side
// that makes it. With `puzzles`, each board is numbered and captioned with
// the side to move instead, and the moves come after the last board.
//
// Nothing of a record ever becomes TeX: its text goes through
// tex::write_text (tex/safe_text.h).
#pragma once

#include <cstddef>
#include <string_view>

#include "io/byte_io.h"

namespace sheet {

enum class paper { a4, letter };
// The side at the bottom of each board: White's, Black's, or the side to move's.
enum class view { white, black, mover };

struct options {
    int columns = 2;         // 1 to 4, or 0: as many as boards of `board`'s width let the paper hold
    std::string_view board;  // the board's width in centimetres ("4.5"; valid_board_width), or empty
    std::string_view title;  // at the top of the first page and in the PDF's metadata, or empty
    paper size = paper::a4;
    bool coordinates = true;  // the files under each board and the ranks beside it
    bool puzzles = false;     // numbered boards with the side to move; the moves after the last
    bool after = false;       // each board after its move, not before
    bool letters = false;     // the pieces' letters in moves, not figurines
    bool each = false;        // each board on a page of its own, cropped to it, without its caption
    view bottom = view::white;
};

// Whether a board's width, as --board takes it, is one: 2 to 20 cm, in
// digits with at most one decimal point and two decimals ("4", "4.5").
bool valid_board_width(std::string_view cm);

enum exit_status : int {
    status_done = 0,        // the input ended where a board field may end; the document is closed
    status_bad_record = 1,  // a record pos2tex would stop at; said on diagnostics, the document left open
    status_io_failure = 2,  // reading or writing failed; said on diagnostics
};

// The whole program over an input and three outputs: the document, the
// answers (with `puzzles`, one paragraph a board, which the document reads
// from the file answers.tex in its directory; nothing otherwise) and the
// line on diagnostics for a bad record or a failed read or write. Returns
// the exit status. Memory stays the same whatever the input's size: a
// comment is kept up to comment_limit bytes, a move token up to token_limit.
int run(io::byte_source input, io::byte_sink document, io::byte_sink answers, io::byte_sink diagnostics,
        const options& opts);

// The bytes of a comment that are shown; a longer one is cut there, at a
// character's start, and ends in an ellipsis.
inline constexpr std::size_t comment_limit = 1023;
// The bytes of a move token that are kept: the squares and a promotion's
// piece after them.
inline constexpr std::size_t token_limit = 16;

}  // namespace sheet
