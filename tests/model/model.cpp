/*
 * Turns position records into a LaTeX document or into FEN lines, reading one character at a time
 * through stdio. Both converters loop over records: they take the board up to its eighth slash,
 * then call read_rest for the side, the move and the remainder of the line. The first fault ends
 * the run, and every exit passes through status_at_end, which flushes the output and settles the
 * status: 0 for success, 1 for bad input, 2 for a failed read or write.
 */
#include "model.h"

#include <cstring>

namespace model {

namespace {

bool blank(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// The next non-blank character, or EOF.
int next_non_blank(std::FILE* in) {
    int c;
    // Line feeds are skipped like other blanks, so a board may spread over several lines, and
    // blank lines do not count.
    do c = std::getc(in);
    while (c != EOF && blank(c));
    return c;
}

int status_at_end(std::FILE* in, std::FILE* out, int status) {
    // A failed write outranks everything, while a read error changes only a status of 0. The flush
    // comes first because buffered output may fail only then.
    if (std::fflush(out) != 0 || std::ferror(out)) return 2;
    if (status == 0 && std::ferror(in)) return 2;
    return status;
}

// Side character, move token and rest of the line. Returns -1 when all were
// there, else the status to end with (after the message).
int read_rest(std::FILE* in, std::FILE* out, long long line, int* side, unsigned char move[4]) {
    *side = next_non_blank(in);
    // getc returns EOF for an error as well as for the end; only a true end gets a message.
    if (*side == EOF) {
        if (std::ferror(in)) return 2;
        std::fprintf(out, "line=%lld colour not found", line);
        return 1;
    }
    int c = next_non_blank(in);
    if (c == EOF) {
        if (std::ferror(in)) return 2;
        std::fprintf(out, "line=%lld move not found", line);
        return 1;
    }
    // Zeros fill the places a short token leaves, and they are printed as zero bytes. Longer
    // tokens are read to their end, but only seven bytes are kept.
    unsigned char token[7] = {0, 0, 0, 0, 0, 0, 0};
    long long length = 0;
    while (c != EOF && !blank(c)) {
        if (length < 7) token[length] = static_cast<unsigned char>(c);
        ++length;
        c = std::getc(in);
    }
    // c is the blank after the token (or EOF): it is the first character of
    // the rest of the line.
    while (c != EOF && c != '\n') c = std::getc(in);
    move[0] = token[1];
    move[1] = token[2];
    // "Pe2e4" has its target at 3 and 4. In "Nc6xBb5" the x and the captured piece push it to 5
    // and 6, giving c6b5.
    if (token[3] == 'x') {
        move[2] = token[5];
        move[3] = token[6];
    } else {
        move[2] = token[3];
        move[3] = token[4];
    }
    return -1;
}

const char codes[] = "012345678kqrbnpsoKQRBNPSO";
// Parallel to codes, whose closing zero byte is entry 25. The search covers it, so a zero byte in
// the input becomes a square of value 32.
const int values[26] = {0, 1, 2, 3, 4, 5, 6, 7, 8, -1, -2, -3, -4, -5, -6, -3, -6, 1, 2, 3, 4, 5, 6, 3, 6, 32};
const char letters[] = " KQRBN ";

}  // namespace

int pos2tex(std::FILE* in, std::FILE* out) {
    std::fprintf(out, "\\documentstyle[twocolumn,chess,a4]{article}\n");
    std::fprintf(out, "\\begin{document}\n");
    long long line = 0;
    for (;;) {
        int board[64];
        long long count = 0;
        int slashes = 0;
        for (;;) {
            int c = next_non_blank(in);
            if (c == EOF) {
                // An end of input inside a board also counts as the normal end: the partial board
                // is dropped without a message.
                if (std::ferror(in)) return status_at_end(in, out, 2);
                std::fprintf(out, "\\end{document}\n");
                return status_at_end(in, out, 0);
            }
            if (c == '/') {
                if (++slashes == 8) break;
                continue;
            }
            int position = -1;
            for (int i = 0; i < 26; ++i) {
                if (codes[i] == c) {
                    position = i;
                    break;
                }
            }
            if (position < 0) {
                // The count has not yet been raised for this record, so a bad character in the
                // first one is reported as line=0.
                std::fprintf(out, "line=%lld unknown char: %c\n", line, c);
                return status_at_end(in, out, 1);
            }
            int added = position <= 8 ? values[position] : 1;
            for (int i = 0; i < added; ++i) {
                // Squares past 64 are counted but not stored. The check for exactly 64 below also
                // ensures that no unset square is read.
                if (count < 64) board[count] = position <= 8 ? 0 : values[position];
                ++count;
            }
        }
        ++line;
        if (count != 64) {
            std::fprintf(out, "line=%lld i != 64\n", line);
            return status_at_end(in, out, 1);
        }
        int side_char;
        unsigned char move[4];
        int status = read_rest(in, out, line, &side_char, move);
        if (status >= 0) return status_at_end(in, out, status);

        std::fprintf(out, "\\begin{position}\n");
        for (int side = 1; side >= -1; side -= 2) {
            std::fprintf(out, side == 1 ? "\\White(" : "\\Black(");
            int n = 0;
            for (int i = 0; i < 64; ++i) {
                if (side * board[i] > 0) ++n;
            }
            int m = 0;
            for (int kind = 1; kind <= 6; ++kind) {
                for (int i = 0; i < 64; ++i) {
                    if (board[i] == side * kind) {
                        // Index 0 is a8: 60 gives file 4 and row 7, so e1. A pawn's letter is a
                        // blank.
                        std::fprintf(out, "%c%c%c", letters[kind], 'a' + i % 8, '8' - i / 8);
                        ++m;
                        if (m < n) std::fprintf(out, ",");
                    }
                }
            }
            // Value 32 is positive but matches no kind, so a zero byte on the board ends here.
            if (m != n) {
                std::fprintf(out, "line=%lld n=%d m=%d\n", line, n, m);
                return status_at_end(in, out, 1);
            }
            std::fprintf(out, ")\n");
        }
        std::fprintf(out, "\\end{position}\n");
        std::fprintf(out, "\\showboard\n");
        std::fprintf(out, "\\ply %c%c%c%c\n", move[0], move[1], move[2], move[3]);
        std::fprintf(out, "\\vfill");
    }
}

int pos2fen(std::FILE* in, std::FILE* out) {
    long long line = 0;
    for (;;) {
        int slashes = 0;
        for (;;) {
            int c = next_non_blank(in);
            if (c == EOF) return status_at_end(in, out, std::ferror(in) ? 2 : 0);
            // The first seven slashes are copied and the eighth is not. Nothing else in the board
            // is checked.
            if (c == '/' && ++slashes == 8) break;
            std::fprintf(out, "%c", c);
        }
        ++line;
        int side;
        unsigned char move[4];
        int status = read_rest(in, out, line, &side, move);
        if (status >= 0) return status_at_end(in, out, status);
        std::fprintf(out, " %c ? -\n%c%c%c%c\n", side, move[0], move[1], move[2], move[3]);
    }
}

}  // namespace model
