// Helpers of the chess tests: a move in coordinates and a position from FEN.
#pragma once

#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "chess/chess.h"

namespace chess_test {

// The move as from-square, to-square and a lowercase promotion letter
// ("e7d8q"), or "none" for a default move.
inline std::string coordinates(const chess::move& m) {
    if (m.kind == chess::no_kind) return "none";
    std::string s;
    s += static_cast<char>('a' + m.from % 8);
    s += static_cast<char>('1' + m.from / 8);
    s += static_cast<char>('a' + m.to % 8);
    s += static_cast<char>('1' + m.to / 8);
    if (m.promotion != chess::no_kind) s += "?pnbrqk"[m.promotion];
    return s;
}

inline chess::position from_fen(std::string_view fen) {
    chess::position pos;
    EXPECT_EQ(chess::read_fen(fen, pos), chess::fen_ok) << fen;
    return pos;
}

inline std::string san_of(const chess::position& pos, const chess::move& m) {
    char buffer[8];
    return std::string(buffer, chess::write_san(pos, m, buffer));
}

}  // namespace chess_test
