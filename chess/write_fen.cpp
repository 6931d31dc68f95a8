/*
 * Builds FEN and UCI text by moving one pointer through the caller's buffer: each helper returns
 * the byte after what it wrote, and the length is the pointer's distance from the start.
 */
#include "chess/write_fen.h"

#include "chess/attacks.h"

namespace chess {

namespace {

char* put_counter(char* out, std::uint32_t value) {
    // Digits are gathered lowest first, 407 as 7, 0, 4, then copied backwards; ten places hold the
    // largest value, 4294967295.
    char digits[10];
    int n = 0;
    // Tested last, so that 0 still gives one digit.
    do {
        digits[n++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    while (n > 0) *out++ = digits[--n];
    return out;
}

}  // namespace

std::size_t write_fen(const position& pos, char* out) {
    // The placement's last '/' gives way to the space before the side.
    char* p = out + write_placement(pos, out) - 1;
    *p++ = ' ';
    *p++ = pos.side == white ? 'w' : 'b';
    *p++ = ' ';
    // With no right set, none of the four tests below adds a letter.
    if (pos.castling == 0) *p++ = '-';
    if (pos.castling & white_short) *p++ = 'K';
    if (pos.castling & white_long) *p++ = 'Q';
    if (pos.castling & black_short) *p++ = 'k';
    if (pos.castling & black_long) *p++ = 'q';
    *p++ = ' ';
    if (pos.en_passant == no_square) {
        *p++ = '-';
    } else {
        p = put_square_name(p, pos.en_passant);
    }
    *p++ = ' ';
    p = put_counter(p, pos.halfmove_clock);
    *p++ = ' ';
    p = put_counter(p, pos.move_number);
    return static_cast<std::size_t>(p - out);
}

std::size_t write_uci(const move& m, char* out) {
    char* p = put_square_name(put_square_name(out, m.from), m.to);
    // Shifts the capital to lowercase: 'Q' becomes 'q'.
    if (m.promotion != no_kind) *p++ = static_cast<char>(kind_letters[m.promotion] - 'A' + 'a');
    return static_cast<std::size_t>(p - out);
}

}  // namespace chess
