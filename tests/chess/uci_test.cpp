// UCI moves read: the strict form, and the move it names, which must be
// legal, a promotion with its letter and only then.
#include <gtest/gtest.h>

#include <string>

#include "chess/chess.h"
#include "chess/write_fen.h"
#include "tests/chess/chess_test_support.h"

namespace {

using chess_test::coordinates;
using chess_test::from_fen;

TEST(ReadUci, FormsAndLegality) {
    // Castling both ways, a promotion, en passant and a plain move are
    // legal here; Black's pawn on a2 and White's on g7 may promote.
    const chess::position pos = from_fen("r3k2r/6P1/8/3pP3/8/8/p7/R3K2R w KQkq d6 0 1");
    struct row {
        const char* text;
        chess::san_result result;
        const char* move;  // coordinates() of the move read
    };
    const row rows[] = {
        {"e1g1", chess::san_ok, "e1g1"},      {"e1c1", chess::san_ok, "e1c1"},
        {"g7h8q", chess::san_ok, "g7h8q"},    {"g7g8n", chess::san_ok, "g7g8n"},
        {"e5d6", chess::san_ok, "e5d6"},      {"a1d1", chess::san_ok, "a1d1"},
        {"g7g8", chess::san_illegal, ""},   // a promotion needs its letter
        {"a1d1q", chess::san_illegal, ""},  // and only a promotion has one
        {"h1h8", chess::san_ok, "h1h8"},      {"a1c3", chess::san_illegal, ""},
        {"a2b1q", chess::san_illegal, ""},  // Black's move
        {"Rd1", chess::san_unreadable, ""},   {"a1-d1", chess::san_unreadable, ""},
        {"g7g8Q", chess::san_unreadable, ""}, {"g7g8k", chess::san_unreadable, ""},
        {"0000", chess::san_unreadable, ""},  {"a1a9", chess::san_unreadable, ""},
        {"", chess::san_unreadable, ""},
    };
    for (const row& r : rows) {
        chess::move m{};
        chess::move_list candidates;
        EXPECT_EQ(chess::read_uci(pos, r.text, m, candidates), r.result) << r.text;
        if (r.result == chess::san_ok) EXPECT_EQ(coordinates(m), r.move) << r.text;
    }
}

}  // namespace
