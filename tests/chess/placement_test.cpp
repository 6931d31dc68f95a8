// The placement: written with every rank closed by '/', the same bytes by
// the plain way and the SSSE3 way, and nothing past 72 bytes.
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "chess/chess.h"
#include "chess/internal.h"
#include "tests/chess/chess_test_support.h"

namespace {

struct placement_case {
    const char* fen;
    const char* placement;
};

const placement_case placement_cases[] = {
    {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", "4k3/8/8/8/8/8/8/4K3/"},
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR/"},
    {"k7/1p1p1p1p/p1p1p1p1/8/8/P1P1P1P1/1P1P1P1P/7K w - - 0 1", "k7/1p1p1p1p/p1p1p1p1/8/8/P1P1P1P1/1P1P1P1P/7K/"},
    {"7k/8/8/8/8/8/8/K7 b - - 0 1", "7k/8/8/8/8/8/8/K7/"},
    {"rnbqkbnr/rnbqkbnr/8/8/8/8/RNBQKBNR/RNBQKBNR w - - 0 1", ""},  // three kings: not read
};

// Both ways of writing, checked against each other and for staying within
// the 72 bytes of the contract.
std::string written(const chess::position& pos) {
    char plain[80], shuffled[80];
    std::memset(plain, '#', sizeof plain);
    std::memset(shuffled, '#', sizeof shuffled);
    const std::size_t n = chess::board::write_placement_plain(pos, plain);
    EXPECT_EQ(std::string(plain + 72, 8), "########");
    std::size_t m = 0;
    if (chess::board::write_placement_shuffled(pos, shuffled, m)) {
        EXPECT_EQ(std::string(shuffled, m), std::string(plain, n));
        EXPECT_EQ(std::string(shuffled + 72, 8), "########");
    }
    char chosen[72];
    EXPECT_EQ(std::string(chosen, chess::write_placement(pos, chosen)), std::string(plain, n));
    return std::string(plain, n);
}

TEST(Placement, WrittenAsTheTableSays) {
    for (const placement_case& c : placement_cases) {
        chess::position pos;
        if (chess::read_fen(c.fen, pos) != chess::fen_ok) {
            EXPECT_STREQ(c.placement, "") << c.fen;
            continue;
        }
        EXPECT_EQ(written(pos), c.placement) << c.fen;
    }
}

TEST(Placement, BothWaysAgreeToDepthTwo) {
    for (const char* fen : chess_test::reference_positions) {
        const chess::position pos = chess_test::from_fen(fen);
        chess::move_list first;
        chess::legal_moves(pos, first);
        for (int i = 0; i < first.count; ++i) {
            chess::position one = pos;
            chess::make_move(one, first.moves[i]);
            chess::move_list second;
            chess::legal_moves(one, second);
            for (int j = 0; j < second.count; ++j) {
                chess::position two = one;
                chess::make_move(two, second.moves[j]);
                const std::string text = written(two);
                // Read back with its side, it is the same placement.
                chess::position back;
                ASSERT_EQ(chess::read_fen(text + (two.side == chess::white ? " w" : " b"), back), chess::fen_ok)
                    << text;
                EXPECT_EQ(written(back), text);
            }
        }
    }
}

}  // namespace
