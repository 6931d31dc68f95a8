#include "record/comment.h"

#include <cstring>

namespace record {

namespace {

// Views cut without substr, which may throw: a release build links no C++
// runtime library.
std::string_view head(std::string_view text, std::size_t n) { return {text.data(), n}; }
void drop(std::string_view& text, std::size_t n) { text.remove_prefix(n); }

bool is_number(std::string_view text) {
    if (text.empty() || text.size() > max_number_digits) return false;
    for (const char c : text) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

// A byte that SAN is written with (and NUL, which strchr finds as the
// string's end: taken as the sheet has always taken it).
bool is_san_char(char c) {
    return (c >= 'a' && c <= 'h') || (c >= '1' && c <= '8') || std::strchr("KQRBNOx=+#-", c) != nullptr;
}

// "N. " or "N... " at the start of `rest`, taken off.
bool read_number(std::string_view& rest, numbered_move& move) {
    const std::size_t dot = rest.find('.');
    if (dot == std::string_view::npos || !is_number(head(rest, dot))) return false;
    move.number = head(rest, dot);
    drop(rest, dot);
    if (rest.starts_with(". ")) {
        move.mover = white;
        drop(rest, 2);
    } else if (rest.starts_with("... ")) {
        move.mover = black;
        drop(rest, 4);
    } else {
        return false;
    }
    return true;
}

// The SAN at the start of `rest`, up to a blank or the end, taken off.
bool read_san(std::string_view& rest, numbered_move& move) {
    std::size_t n = 0;
    while (n < rest.size() && rest[n] != ' ') {
        if (n == max_san || !is_san_char(rest[n])) return false;
        ++n;
    }
    move.san = head(rest, n);
    drop(rest, n);
    return n != 0;
}

// Whether `next` is the decimal number after `number`.
bool is_next(std::string_view next, std::string_view number) {
    std::size_t carry_from = number.size();  // the first of the trailing nines
    while (carry_from > 0 && number[carry_from - 1] == '9') --carry_from;
    if (carry_from == 0) {
        // 9...9 and then 10...0, one digit longer.
        if (next.size() != number.size() + 1 || next[0] != '1') return false;
        for (std::size_t i = 1; i < next.size(); ++i) {
            if (next[i] != '0') return false;
        }
        return true;
    }
    if (next.size() != number.size() || head(next, carry_from - 1) != head(number, carry_from - 1)) return false;
    if (next[carry_from - 1] != number[carry_from - 1] + 1) return false;
    for (std::size_t i = carry_from; i < next.size(); ++i) {
        if (next[i] != '0') return false;
    }
    return true;
}

}  // namespace

bool read_numbered_move(std::string_view text, numbered_move& move) {
    return read_number(text, move) && read_san(text, move) && text.empty();
}

bool read_game_move(std::string_view comment, game_move& move) {
    constexpr std::string_view start = "game ";
    if (!comment.starts_with(start)) return false;
    drop(comment, start.size());
    const std::size_t comma = comment.find(", ");
    if (comma == std::string_view::npos || !is_number(head(comment, comma))) return false;
    move.game = head(comment, comma);
    drop(comment, comma + 2);
    move.text = comment;
    return read_numbered_move(comment, move.move);
}

line_step read_line_move(std::string_view& rest, numbered_move& move) {
    if (rest.empty()) return line_step::end;
    const bool first = move.number.empty();
    std::string_view text = rest;
    if (!first) {
        if (!text.starts_with(' ')) return line_step::bad;
        drop(text, 1);
    }
    numbered_move read = move;
    if (first || move.mover == black) {
        if (!read_number(text, read)) return line_step::bad;
        if (!first && (read.mover != white || !is_next(read.number, move.number))) return line_step::bad;
    } else {
        read.mover = black;
    }
    if (!read_san(text, read)) return line_step::bad;
    move = read;
    rest = text;
    return line_step::move;
}

}  // namespace record
