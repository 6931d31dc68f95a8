// FEN records: what is read from good ones (with the defaults and the
// mended fields), what is wrong with bad ones, and placements written back.
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "chess/chess.h"
#include "tests/chess/chess_test_support.h"

namespace {

struct good_case {
    const char* fen;
    const char* placement;  // as write_placement writes it
    chess::color side;
    int castling;
    const char* en_passant;  // "-" for none
    unsigned halfmove_clock;
    unsigned move_number;
};

std::string square_name(chess::square sq) {
    if (sq == chess::no_square) return "-";
    return {static_cast<char>('a' + sq % 8), static_cast<char>('1' + sq / 8)};
}

constexpr int all_rights = chess::white_short | chess::white_long | chess::black_short | chess::black_long;

const good_case good_cases[] = {
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR/",
     chess::white, all_rights, "-", 0, 1},
    {"rnbqkbnr/pp1ppppp/8/2p5/4P3/5N2/PPPP1PPP/RNBQKB1R b KQkq - 1 2",
     "rnbqkbnr/pp1ppppp/8/2p5/4P3/5N2/PPPP1PPP/RNBQKB1R/", chess::black, all_rights, "-", 1, 2},
    // The missing fields default to "- - 0 1" as far as they go.
    {"4k3/8/8/8/8/8/8/4K3 b", "4k3/8/8/8/8/8/8/4K3/", chess::black, 0, "-", 0, 1},
    {"r3k3/8/8/8/8/8/8/4K2R w Kq", "r3k3/8/8/8/8/8/8/4K2R/", chess::white, chess::white_short | chess::black_long, "-",
     0, 1},
    {"4k3/8/8/3pP3/8/8/8/4K3 w - d6", "4k3/8/8/3pP3/8/8/8/4K3/", chess::white, 0, "d6", 0, 1},
    {"4k3/8/8/8/8/8/8/4K3 w - - 7", "4k3/8/8/8/8/8/8/4K3/", chess::white, 0, "-", 7, 1},
    // Runs of blanks and tabs between the fields, a '/' after the last rank,
    // rights in any order, a move number 0 taken as 1.
    {"  4k3/8/8/8/8/8/8/4K3 \t w  -  -  3  40 ", "4k3/8/8/8/8/8/8/4K3/", chess::white, 0, "-", 3, 40},
    {"4k3/8/8/8/8/8/8/4K3/ w - - 0 1", "4k3/8/8/8/8/8/8/4K3/", chess::white, 0, "-", 0, 1},
    {"r3k2r/8/8/8/8/8/8/R3K2R w qkQK - 0 1", "r3k2r/8/8/8/8/8/8/R3K2R/", chess::white, all_rights, "-", 0, 1},
    {"r3k2r/8/8/8/8/8/8/R3K2R w HAh - 0 1", "r3k2r/8/8/8/8/8/8/R3K2R/", chess::white,
     chess::white_short | chess::white_long | chess::black_short, "-", 0, 1},
    {"4k3/8/8/8/8/8/8/4K3 w - - 0 0", "4k3/8/8/8/8/8/8/4K3/", chess::white, 0, "-", 0, 1},
    {"4k3/8/8/8/8/8/8/4K3 w - - 0 999999999", "4k3/8/8/8/8/8/8/4K3/", chess::white, 0, "-", 0, 999999999},
    {"4k3/8/8/8/8/8/8/4K3 w - - 44 1", "4k3/8/8/8/8/8/8/4K3/", chess::white, 0, "-", 44, 1},
    // Mended: rights whose king or rook has left its square.
    {"r3k2r/8/8/8/8/8/8/R4K1R w KQkq - 0 1", "r3k2r/8/8/8/8/8/8/R4K1R/", chess::white,
     chess::black_short | chess::black_long, "-", 0, 1},
    {"1r2k1r1/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "1r2k1r1/8/8/8/8/8/8/R3K2R/", chess::white,
     chess::white_short | chess::white_long, "-", 0, 1},
    {"r3k2r/8/8/8/8/8/8/R3K1NR w KQkq - 0 1", "r3k2r/8/8/8/8/8/8/R3K1NR/", chess::white, all_rights, "-", 0, 1},
    {"r3k2r/8/8/8/8/8/8/R3K2B w KQkq - 0 1", "r3k2r/8/8/8/8/8/8/R3K2B/", chess::white,
     chess::white_long | chess::black_short | chess::black_long, "-", 0, 1},
    {"r3k2r/8/8/8/8/8/8/r3K2R w KQkq - 0 1", "r3k2r/8/8/8/8/8/8/r3K2R/", chess::white,
     chess::white_short | chess::black_short | chess::black_long, "-", 0, 1},
    // Mended: en passant squares that no pawn can take on.
    {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1", "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR/",
     chess::black, all_rights, "-", 0, 1},
    {"4k3/8/8/3pP3/8/8/8/4K3 w - e6 0 1", "4k3/8/8/3pP3/8/8/8/4K3/", chess::white, 0, "-", 0, 1},
    {"4k3/8/8/3pP3/8/8/8/4K3 w - d3 0 1", "4k3/8/8/3pP3/8/8/8/4K3/", chess::white, 0, "-", 0, 1},
    {"4k3/8/8/3pP3/8/8/8/4K3 w - e4 0 1", "4k3/8/8/3pP3/8/8/8/4K3/", chess::white, 0, "-", 0, 1},
    {"4k3/8/3p4/3pP3/8/8/8/4K3 w - d6 0 1", "4k3/8/3p4/3pP3/8/8/8/4K3/", chess::white, 0, "-", 0, 1},
    {"4k3/3p4/8/3pP3/8/8/8/4K3 w - d6 0 1", "4k3/3p4/8/3pP3/8/8/8/4K3/", chess::white, 0, "-", 0, 1},
    {"4k3/8/8/3PP3/8/8/8/4K3 w - d6 0 1", "4k3/8/8/3PP3/8/8/8/4K3/", chess::white, 0, "-", 0, 1},
    // The taking pawn pinned along the rank by both pawns leaving it, and
    // along a diagonal; a pawn on the other side still may take.
    {"8/8/8/K2pP2r/8/8/8/4k3 w - d6 0 1", "8/8/8/K2pP2r/8/8/8/4k3/", chess::white, 0, "-", 0, 1},
    {"7b/8/8/3pP3/8/8/8/K3k3 w - d6 0 1", "7b/8/8/3pP3/8/8/8/K3k3/", chess::white, 0, "-", 0, 1},
    {"4K3/8/8/8/R2Pp2k/8/8/8 b - d3 0 1", "4K3/8/8/8/R2Pp2k/8/8/8/", chess::black, 0, "-", 0, 1},
    {"8/8/8/K1PpP2r/8/8/8/4k3 w - d6 0 1", "8/8/8/K1PpP2r/8/8/8/4k3/", chess::white, 0, "d6", 0, 1},
    {"4k3/8/8/8/3pP3/8/8/4K3 b - e3 0 1", "4k3/8/8/8/3pP3/8/8/4K3/", chess::black, 0, "e3", 0, 1},
    // A placement closed by '/' as in the records, a piece on a8 and h1.
    {"r3k3/8/8/8/8/8/8/4K2R/ w", "r3k3/8/8/8/8/8/8/4K2R/", chess::white, 0, "-", 0, 1},
};

TEST(Fen, GoodRecordsReadWithDefaultsAndMending) {
    for (const good_case& c : good_cases) {
        chess::position pos;
        ASSERT_EQ(chess::read_fen(c.fen, pos), chess::fen_ok) << c.fen;
        char placement[72];
        EXPECT_EQ(std::string(placement, chess::write_placement(pos, placement)), c.placement) << c.fen;
        EXPECT_EQ(pos.side, c.side) << c.fen;
        EXPECT_EQ(pos.castling, c.castling) << c.fen;
        EXPECT_EQ(square_name(pos.en_passant), c.en_passant) << c.fen;
        EXPECT_EQ(pos.halfmove_clock, c.halfmove_clock) << c.fen;
        EXPECT_EQ(pos.move_number, c.move_number) << c.fen;
    }
}

struct bad_case {
    const char* fen;
    chess::fen_result result;
};

const bad_case bad_cases[] = {
    {"", chess::fen_not_eight_ranks},
    {"4k3/8/8/8/8/8/4K3 w - - 0 1", chess::fen_not_eight_ranks},
    {"4k3/8/8/8/8/8/8/8/4K3 w - - 0 1", chess::fen_not_eight_ranks},
    {"4k3/8/8/8/8/8/8/4K3// w - - 0 1", chess::fen_not_eight_ranks},
    {"4k3/8/8/8/8/8/8/4K2 w - - 0 1", chess::fen_bad_rank_length},
    {"4k3/8/8/9/8/8/8/4K3 w - - 0 1", chess::fen_unknown_letter},
    {"4k3/8/8/44p/8/8/8/4K3 w - - 0 1", chess::fen_bad_rank_length},
    // A long rank and a short one, of 64 squares in all.
    {"4k3/8/8/44p/7/8/8/4K3 w - - 0 1", chess::fen_bad_rank_length},
    {"4k3/8/8/7/44p/8/8/4K3 w - - 0 1", chess::fen_bad_rank_length},
    {"4k3/8/7/8/8/8/8/4K3 w - - 0 1", chess::fen_bad_rank_length},
    {"4k3/8/8/8/8/8//4K3 w - - 0 1", chess::fen_bad_rank_length},
    {"4k3/8/8/8/8/8/8/4K3p w - - 0 1", chess::fen_bad_rank_length},
    // Squares past the last rank, and a placement ended by a tab before a
    // space.
    {"4k3/8/8/8/8/8/8/4K3/p w - - 0 1", chess::fen_not_eight_ranks},
    {"4k3/8/8/8/8/8/8/4K3/K w - - 0 1", chess::fen_not_eight_ranks},
    {"4k3/8/8/8\t8/8/8/8/4K3 w - - 0 1", chess::fen_not_eight_ranks},
    {"4k3/8/8/8/8/8/8/4K3\tw\t-\t- 0 1", chess::fen_ok},
    {"4k3/8/8/8/8/8/8/4X3 w - - 0 1", chess::fen_unknown_letter},
    {"4k3/8/8/8/8/8/8/4K0003 w - - 0 1", chess::fen_unknown_letter},
    {"4k3/8/8/8/8/8/8/8 w - - 0 1", chess::fen_bad_kings},
    {"4k3/8/8/8/8/8/8/3KK3 w - - 0 1", chess::fen_bad_kings},
    {"4kk2/8/8/8/8/8/8/4K3 w - - 0 1", chess::fen_bad_kings},
    {"QQQQQQQQ/QQQQQQQQ/8/8/8/8/8/k3K3 w - - 0 1", chess::fen_too_many_pieces},
    {"4k2P/8/8/8/8/8/8/4K3 w - - 0 1", chess::fen_pawn_on_back_rank},
    {"4k3/8/8/8/8/8/8/p3K3 w - - 0 1", chess::fen_pawn_on_back_rank},
    {"4k3/8/8/8/8/8/8/4K3", chess::fen_bad_side},
    {"4k3/8/8/8/8/8/8/4K3 W - - 0 1", chess::fen_bad_side},
    {"4k3/8/8/8/8/8/8/4K3 white - - 0 1", chess::fen_bad_side},
    {"4k3/8/8/8/8/8/8/4K3 w KX - 0 1", chess::fen_bad_castling},
    {"4k3/8/8/8/8/8/8/4K3 w -- - 0 1", chess::fen_bad_castling},
    {"4k3/8/8/8/8/8/8/4K3 w KQkb - 0 1", chess::fen_bad_castling},
    {"4k3/8/8/8/8/8/8/4K3 w Ka - 0 1", chess::fen_ok},
    {"4k3/8/8/8/8/8/8/4K3 w - e9 0 1", chess::fen_bad_en_passant},
    {"4k3/8/8/8/8/8/8/4K3 w - e 0 1", chess::fen_bad_en_passant},
    {"4k3/8/8/8/8/8/8/4K3 w - e3e 0 1", chess::fen_bad_en_passant},
    {"4k3/8/8/8/8/8/8/4K3 w - - x 1", chess::fen_bad_counters},
    {"4k3/8/8/8/8/8/8/4K3 w - - 0 -1", chess::fen_bad_counters},
    {"4k3/8/8/8/8/8/8/4K3 w - - 0 1x", chess::fen_bad_counters},
    {"4k3/8/8/8/8/8/8/4K3 w - - 0 1000000000", chess::fen_bad_counters},
    {"4k3/8/8/8/8/8/8/4K3 w - - 0 1 extra", chess::fen_bad_counters},
    {"4k3/8/8/8/8/8/8/4K2R b - - 0 1", chess::fen_ok},
    {"4k2R/8/8/8/8/8/8/4K3 w - - 0 1", chess::fen_opponent_in_check},
    {"4k3/3P4/8/8/8/8/8/4K3 w - - 0 1", chess::fen_opponent_in_check},
    {"4k3/8/8/8/8/8/8/4K2r b - - 0 1", chess::fen_opponent_in_check},
    {"8/8/8/8/8/8/8/3Kk3 w - - 0 1", chess::fen_opponent_in_check},
};

TEST(Fen, BadRecordsGiveTheirResults) {
    for (const bad_case& c : bad_cases) {
        chess::position pos;
        EXPECT_EQ(chess::read_fen(c.fen, pos), c.result)
            << '"' << c.fen << "\" expected " << chess::fen_result_text(c.result) << ", got "
            << chess::fen_result_text(chess::read_fen(c.fen, pos));
    }
}

// Whether a placement has eight ranks of eight squares each (a last '/'
// allowed), told here apart from the reader.
bool eight_ranks_of_eight(const std::string& placement) {
    std::string field = placement;
    if (!field.empty() && field.back() == '/') field.pop_back();
    int ranks = 1, squares = 0;
    for (char c : field) {
        if (c == '/') {
            if (squares != 8) return false;
            ++ranks;
            squares = 0;
        } else if (c >= '1' && c <= '8') {
            squares += c - '0';
        } else if (std::string_view("pnbrqkPNBRQK").find(c) != std::string_view::npos) {
            ++squares;
        } else {
            return false;
        }
        if (squares > 8) return false;
    }
    return ranks == 8 && squares == 8;
}

// Every placement one byte away from good ones (a byte changed, dropped or
// put in, a '/' or digit among them) is read exactly when it has eight ranks
// of eight squares, and then as its own squares.
TEST(Fen, PlacementsOneByteAwayReadByTheirRanks) {
    const std::string bytes = "/12345678pKkQ x";
    for (const std::string good :
         {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R", "4k3/8/8/8/8/8/8/4K3/", "k7/8/8/8/8/8/8/7K"}) {
        std::vector<std::string> edits;
        for (std::size_t i = 0; i <= good.size(); ++i) {
            if (i < good.size()) edits.push_back(good.substr(0, i) + good.substr(i + 1));
            for (char c : bytes) {
                if (i < good.size()) edits.push_back(good.substr(0, i) + c + good.substr(i + 1));
                edits.push_back(good.substr(0, i) + c + good.substr(i));
            }
        }
        for (const std::string& placement : edits) {
            if (placement.find(' ') != std::string::npos) continue;  // a field of its own
            chess::position pos;
            const chess::fen_result r = chess::read_fen(placement + " w - - 0 1", pos);
            const bool placement_fault =
                r == chess::fen_not_eight_ranks || r == chess::fen_bad_rank_length || r == chess::fen_unknown_letter;
            EXPECT_EQ(!placement_fault, eight_ranks_of_eight(placement)) << placement;
            if (placement_fault) continue;
            // Written back in the canonical form: each run of empty squares
            // as one digit, every rank closed by '/'.
            std::string canonical;
            int empty = 0;
            for (char c : placement) {
                if (c >= '1' && c <= '8') {
                    empty += c - '0';
                    continue;
                }
                if (empty > 0) canonical += static_cast<char>('0' + empty);
                empty = 0;
                canonical += c;
            }
            if (empty > 0) canonical += static_cast<char>('0' + empty);
            if (canonical.back() != '/') canonical += '/';
            char written[72];
            EXPECT_EQ(std::string(written, chess::write_placement(pos, written)), canonical) << placement;
        }
    }
}

TEST(Fen, StartPositionIsTheStandardOne) {
    const chess::position pos = chess::start_position();
    EXPECT_EQ(chess_test::from_fen("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1").by_color[0],
              pos.by_color[0]);
    char placement[72];
    EXPECT_EQ(std::string(placement, chess::write_placement(pos, placement)),
              "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR/");
    EXPECT_EQ(pos.castling, all_rights);
    EXPECT_EQ(pos.side, chess::white);
    EXPECT_EQ(pos.move_number, 1u);
}

}  // namespace
