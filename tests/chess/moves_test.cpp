// The form of a move that the code taking one asserts (board::well_formed):
// every generated move has it, each way of breaking it is told, and a debug
// build stops at a move without it.
#include <csignal>

#include <gtest/gtest.h>

#include "chess/chess.h"
#include "chess/internal.h"
#include "tests/chess/chess_test_support.h"

namespace {

using chess_test::from_fen;
using chess_test::reference_positions;

// Puts generated and hand-built moves to chess::board::well_formed, which judges a move against
// the position it is to be played in. Generated moves are checked for two plies, and hand-built
// ones come from make, paired with a FEN that gives them their meaning. Squares are numbered from
// a1 = 0 along each rank, so 12 is e2, 28 is e4 and 56 is a8. The last test hands a bad move
// straight to make_move.
TEST(MoveForm, EveryMoveGeneratedToDepthTwoHasIt) {
    for (const char* fen : reference_positions) {
        const chess::position pos = from_fen(fen);
        chess::move_list legal;
        chess::legal_moves(pos, legal);
        for (int i = 0; i < legal.count; ++i) {
            EXPECT_TRUE(chess::board::well_formed(pos, legal.moves[i])) << fen << " " << i;
            // make_move changes the position it is given, and the rest of legal belongs to pos, so
            // each move is played on a copy.
            chess::position next = pos;
            chess::make_move(next, legal.moves[i]);
            chess::move_list replies;
            chess::legal_moves(next, replies);
            for (int j = 0; j < replies.count; ++j) {
                // Replies are judged against next: the pieces on their from-squares and to-squares
                // are those standing after the first move.
                EXPECT_TRUE(chess::board::well_formed(next, replies.moves[j])) << fen << " " << i << " " << j;
            }
        }
    }
}

constexpr const char* start = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
constexpr const char* promoting = "4k3/P7/8/8/8/8/8/4K2R w K - 0 1";

// The defaults describe a quiet move, so a row spells out only what departs from one. The two
// trailing flags are positional: en passant comes first, then castling.
chess::move make(int from, int to, chess::piece_kind kind, chess::piece_kind captured = chess::no_kind,
                 chess::piece_kind promotion = chess::no_kind, bool en_passant = false, bool castling = false) {
    chess::move m;
    m.from = static_cast<chess::square>(from);
    m.to = static_cast<chess::square>(to);
    m.kind = kind;
    m.captured = captured;
    m.promotion = promotion;
    m.en_passant = en_passant;
    m.castling = castling;
    return m;
}

TEST(MoveForm, EachWayOfBreakingItIsTold) {
    using chess::knight, chess::pawn, chess::queen, chess::king, chess::rook, chess::no_kind;
    struct broken {
        const char* what;
        const char* fen;
        chess::move m;
    };
    // In make(52, 36, pawn) a pawn does stand on e7, but it is Black's and White is to move. In
    // make(1, 11, knight) the b1 knight lands on White's own d2 pawn.
    const broken cases[] = {
        {"from-square off the board", start, make(64, 28, pawn)},
        {"to-square off the board", start, make(12, 64, pawn)},
        {"nothing on the from-square", start, make(20, 28, pawn)},
        {"another kind on the from-square", start, make(12, 28, knight)},
        {"the other side's piece", start, make(52, 36, pawn)},
        {"onto a piece of its own side", start, make(1, 11, knight)},
        {"from and to the same square", start, make(12, 12, pawn)},
        {"a capture of nothing", start, make(12, 28, pawn, pawn)},
        {"en passant by a knight", start, make(6, 21, knight, pawn, no_kind, true)},
        {"castling by a rook", promoting, make(7, 5, rook, no_kind, no_kind, false, true)},
        {"to the last rank without a promotion", promoting, make(48, 56, pawn)},
        {"a promotion short of the last rank", start, make(12, 28, pawn, no_kind, queen)},
        {"a promotion to a king", promoting, make(48, 56, pawn, no_kind, king)},
        {"a promotion of a rook", promoting, make(7, 6, rook, no_kind, queen)},
    };
    for (const broken& c : cases) {
        EXPECT_FALSE(chess::board::well_formed(from_fen(c.fen), c.m)) << c.what;
    }
    // The same squares with a form that holds, so that each case above fails
    // by what it breaks.
    EXPECT_TRUE(chess::board::well_formed(from_fen(start), make(12, 28, pawn)));
    // This is the g1 to f3 move of the en passant row, without its capture and flag.
    EXPECT_TRUE(chess::board::well_formed(from_fen(start), make(6, 21, knight)));
    EXPECT_TRUE(chess::board::well_formed(from_fen(promoting), make(48, 56, pawn, no_kind, queen)));
    // The king goes from e1 to g1 with the right to castle and the rook on h1 in place.
    EXPECT_TRUE(chess::board::well_formed(from_fen(promoting), make(4, 6, king, no_kind, no_kind, false, true)));
}

TEST(MoveForm, DebugBuildsStopAtAMoveWithoutIt) {
#ifdef NDEBUG
    GTEST_SKIP() << "assertions are compiled out of this build";
#else
    // The threadsafe style runs the test binary anew for the child process, instead of carrying on
    // from a bare fork.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    chess::position pos = from_fen(start);
    // Square 20 is e3, empty at the start, so the move has no pawn to make. A failed assert ends
    // in abort, hence SIGABRT, and the empty pattern accepts whatever is printed.
    EXPECT_EXIT(chess::make_move(pos, make(20, 28, chess::pawn)), testing::KilledBySignal(SIGABRT), "");
#endif
}

}  // namespace
