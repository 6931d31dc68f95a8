// Helpers of the chess tests: a move in coordinates and a position from FEN.
#pragma once

#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "chess/chess.h"

namespace chess_test {

// The six positions of tests/data/perft.txt.
inline constexpr const char* reference_positions[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
    "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
    "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
};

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
