// The comments of a record that tell where its move comes from, written and
// read here alone.
//
// A game's record (pgn2pos) ends in "game G, N. SAN" for White's move or
// "game G, N... SAN" for Black's: the game's number in its input, the move's
// number and its SAN. A line of moves, as in "20... Qxf2+ 21. Kh1 Qf1#",
// numbers each of White's moves and a first move of Black's, "N. SAN" and
// "N... SAN", and writes Black's other moves as the SAN alone, each move
// after the first following one blank.
//
// The writers put their bytes at a place with room for them, as
// io::put_decimal does, and return their end: a number has at most
// max_number_digits digits. The readers take a view of the text and return
// views into it; they take what the writers write and nothing else.
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "io/byte_io.h"
#include "record/board.h"

namespace record {

// The most digits of a game's or a move's number: those of 2^64 - 1.
inline constexpr std::size_t max_number_digits = 20;
// The most bytes of a SAN that the readers take.
inline constexpr std::size_t max_san = 10;

// What follows a move's number: ". " for White's move, "... " for Black's.
inline unsigned char* put_number_mark(unsigned char* out, side mover) {
    if (mover == white) {
        std::memcpy(out, ". ", 2);
        return out + 2;
    }
    std::memcpy(out, "... ", 4);
    return out + 4;
}

// "N. " for White's move, "N... " for Black's. (A writer that keeps both
// sides' texts of a number writes its digits once and each mark after
// them.)
inline unsigned char* put_move_number(unsigned char* out, std::uint64_t number, side mover) {
    return put_number_mark(io::put_decimal(out, number), mover);
}

// "N. SAN" or "N... SAN": one move with its number.
inline unsigned char* put_numbered_move(unsigned char* out, std::uint64_t number, side mover, std::string_view san) {
    assert(!san.empty() && san.size() <= max_san);
    out = put_move_number(out, number, mover);
    std::memcpy(out, san.data(), san.size());
    return out + san.size();
}

// "game G, ": the start of a game's comment, before its move's number.
inline unsigned char* put_game_label(unsigned char* out, std::uint64_t game) {
    std::memcpy(out, "game ", 5);
    out = io::put_decimal(out + 5, game);
    std::memcpy(out, ", ", 2);
    return out + 2;
}

// "game G, N. SAN" or "game G, N... SAN".
inline unsigned char* put_game_move(unsigned char* out, std::uint64_t game, std::uint64_t number, side mover,
                                    std::string_view san) {
    return put_numbered_move(put_game_label(out, game), number, mover, san);
}

// One move of a line of moves: after a blank unless it is the first, with
// its number when it is White's or the first.
inline unsigned char* put_line_move(unsigned char* out, std::uint64_t number, side mover, std::string_view san,
                                    bool first) {
    if (!first) *out++ = ' ';
    if (first || mover == white) return put_numbered_move(out, number, mover, san);
    assert(!san.empty() && san.size() <= max_san);
    std::memcpy(out, san.data(), san.size());
    return out + san.size();
}

// A move as a comment shows it: its number's digits, the side that makes
// it and its SAN.
struct numbered_move {
    std::string_view number;
    side mover;
    std::string_view san;
};

// The text "N. SAN" or "N... SAN", whole.
bool read_numbered_move(std::string_view text, numbered_move& move);

// A game's comment: the game's number's digits, the move as it is written
// ("N. SAN" or "N... SAN"), and that move read.
struct game_move {
    std::string_view game;
    std::string_view text;
    numbered_move move;
};

// The comment "game G, N. SAN" or "game G, N... SAN", whole.
bool read_game_move(std::string_view comment, game_move& move);

enum class line_step { move, end, bad };

// Reads the next move of a line of moves from the start of `rest` and
// takes it off: `move` holds the move before it (its number empty for the
// first) and then the move read. Black's move without a number is the
// number's of White's move before it; White's move after Black's has the
// next number.
line_step read_line_move(std::string_view& rest, numbered_move& move);

}  // namespace record
