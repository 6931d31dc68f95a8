// UCI moves read: the strict form, and the move it names, which must be
// legal, a promotion with its letter and only then.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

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

// The moves of a list, in an order of their own.
std::multiset<std::string> move_set(const chess::move_list& list) {
    std::multiset<std::string> set;
    for (int i = 0; i < list.count; ++i) set.insert(coordinates(list.moves[i]));
    return set;
}

// Every text of the form, from each square of the side to move's pieces,
// names what read_san names for it (a promotion without its letter, or a
// letter after a move that promotes nothing, named by no move here), and
// leaves the candidates that read_san leaves, which write_san writes the
// move with, in the reference positions and every position a move after
// them.
TEST(ReadUci, DecidesAsReadSanDoes) {
    std::vector<chess::position> positions;
    for (const char* fen : chess_test::reference_positions) {
        const chess::position pos = from_fen(fen);
        positions.push_back(pos);
        chess::move_list legal;
        chess::legal_moves(pos, legal);
        for (int i = 0; i < legal.count; ++i) {
            chess::position after = pos;
            chess::make_move(after, legal.moves[i]);
            positions.push_back(after);
        }
    }
    int legal_texts = 0;
    for (const chess::position& pos : positions) {
        for (int from = 0; from < 64; ++from) {
            if (!(pos.by_color[pos.side] >> from & 1)) continue;
            for (int to = 0; to < 64; ++to) {
                for (const char* suffix : {"", "q", "r", "b", "n"}) {
                    std::string text{char('a' + from % 8), char('1' + from / 8), char('a' + to % 8),
                                     char('1' + to / 8)};
                    text += suffix;
                    chess::move by_san{}, by_uci{};
                    chess::move_list san_candidates, candidates;
                    chess::san_result expected = chess::read_san(pos, text, by_san, san_candidates);
                    if (expected != chess::san_ok || (text.size() == 5) != (by_san.promotion != chess::no_kind)) {
                        expected = chess::san_illegal;
                    }
                    ASSERT_EQ(chess::read_uci(pos, text, by_uci, candidates), expected) << text;
                    if (expected != chess::san_ok) continue;
                    ++legal_texts;
                    ASSERT_EQ(by_uci, by_san) << text;
                    EXPECT_EQ(move_set(candidates), move_set(san_candidates)) << text;
                }
            }
        }
    }
    EXPECT_GT(legal_texts, 1000);
}
