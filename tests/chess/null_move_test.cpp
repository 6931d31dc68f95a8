// A move of a game's score: SAN, or the null move for a pass where the
// side to move is not in check, and the words for what is wrong.
#include <string>

#include <gtest/gtest.h>

#include "chess/chess.h"
#include "chess/null_move.h"
#include "tests/chess/chess_test_support.h"

namespace {

using chess::score_move;
using chess_test::from_fen;

TEST(ScoreMove, ReadAsAMoveAPassOrWhatIsWrong) {
    const char* start = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
    const char* check = "4k3/8/8/8/8/8/4r3/4K3 w - - 0 1";     // White in check
    const char* knights = "4k3/8/8/8/8/8/8/1N2KN2 w - - 0 1";  // both knights reach d2
    const struct {
        const char* fen;
        const char* text;
        score_move read;
        const char* fault;
    } cases[] = {
        {start, "e4", score_move::move, nullptr},
        {start, "--", score_move::pass, nullptr},
        {start, "Z0", score_move::pass, nullptr},
        {check, "--", score_move::pass_in_check, "null move"},
        {check, "Z0", score_move::pass_in_check, "null move"},
        {start, "0000", score_move::unreadable, "unreadable move"},
        {start, "-", score_move::unreadable, "unreadable move"},
        {start, "e5", score_move::illegal, "illegal move"},
        {knights, "Nd2", score_move::ambiguous, "ambiguous move"},
    };
    for (const auto& c : cases) {
        chess::move m;
        chess::move_list candidates;
        const score_move read = chess::read_score_move(from_fen(c.fen), c.text, m, candidates);
        EXPECT_EQ(read, c.read) << c.fen << ' ' << c.text;
        if (c.fault != nullptr) EXPECT_STREQ(chess::score_move_fault(read), c.fault) << c.text;
    }
}

}  // namespace
