// Text from outside (a record's comment, a PGN tag, a caption) written as
// TeX that prints it and nothing else: the one table of safe forms that
// every program writing LaTeX puts such text through.
//
// The forms use these macros, which tex/chess-safetext.sty defines (loaded
// by pos2pdf's sheet.sty and by pgn2tex.sty) but for \sheetfig, which each
// document defines in its own figurine font:
//   \sheetbad          the replacement mark (a boxed question mark)
//   \sheetascii{CODE}  the typewriter font's character CODE, for the ASCII
//                      characters the roman font lacks or draws otherwise
//   \sheetbreak        a place where a long word may break
//   \sheetdots         an ellipsis
//   \sheetfig{LETTER}  a figurine: K Q R B N, or p for a pawn
//   \sheetec{CODE}     the character CODE of the T1 (EC) roman font, ecrm1000
//                      at the text's size (Latin letters beyond Latin-1,
//                      guillemets, low quotes)
//   \sheettc{CODE}     the character CODE of the TS1 font tcrm1000 (1/2, the
//                      euro, copyright and the like)
//   \sheetgreek{CODE}  the character CODE of the LGR font grmn1000 (Greek),
//                      with no boundary ligature (a sigma stays one)
//   \sheetcyr{CODE}    the character CODE of the OT2 font cmcyr10 (Russian)
//   \sheetams{CODE}    the character CODE of the AMS symbols msam10
//   \sheetogonek{L}    the letter L with an ogonek
//   \sheetstack{A}{B}  the sign A above the sign B (the signs of an edge)
//   \sheetas{HEX}{TEX} TEX, which the PDF's text reads as the character
//                      U+HEX (what the glyphs of TEX would read otherwise)
// The fonts are outline (Type 1) fonts of TeX Live in Debian: cm-super's
// and cmcyr's (texlive-lang-cyrillic), cbfonts' (texlive-lang-greek) and
// amsfonts'.
// The names are the sheet's because its documents have used them since
// before this room: the bytes of its output stay the same.
#pragma once

#include <cstddef>
#include <string_view>

#include "io/byte_io.h"

namespace tex {

// The blanks of a text: each run of them is written as one space.
constexpr bool is_text_blank(unsigned char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

// Writes `text` as TeX that prints each of its bytes as itself: every byte,
// or UTF-8 character, through one fixed table of safe forms. Printable
// ASCII prints as the same character (those that the roman font lacks or
// that TeX would join into a ligature in other forms); runs of blanks are
// one space; a character of the table beyond ASCII (accented Latin
// letters, dashes, quotes, chess figurines) as that character; any other
// character, a control byte, and a byte that is not part of a valid UTF-8
// sequence (one for each maximal invalid subsequence) as the replacement
// mark \sheetbad. A long word may break after any character past its 20th.
// Nothing else is ever written: no byte of the text reaches TeX as a
// command, a brace, a math shift or a parameter. The text may be any bytes
// (NUL included) and of any length; nothing is kept between calls.
void write_text(io::output_buffer& out, std::string_view text);

// As write_text, for prose (a printed game's comments and tag values): the
// same forms, but for the ASCII quotes " and ', which print as typographic
// quotes, opening after a blank, an opening bracket or quote, or a dash,
// and closing after anything else (so ' inside a word is an apostrophe).
// A text written in pieces prints as one: `before` is what the call for the
// piece before it returned (a blank for the first).
unsigned char write_prose(io::output_buffer& out, std::string_view text, unsigned char before = ' ');

// The UTF-8 sequence at `p` (before `end`), whose first byte is not ASCII:
// its code point and length, or, for an invalid one, 0 and the length of
// its maximal invalid subpart (at least 1). The one reading of UTF-8 that
// write_text and the other writers of outside text share.
struct decoded {
    char32_t code;
    std::size_t length;
};
decoded decode_utf8(const unsigned char* p, const unsigned char* end);

}  // namespace tex
