// SAN: moves read in a position into the one legal move they name, and
// legal moves written canonically.
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "chess/chess.h"
#include "tests/chess/chess_test_support.h"

namespace {

using chess_test::coordinates;
using chess_test::from_fen;
using chess_test::reference_positions;
using chess_test::san_of;

// Every legal move of the position, written, reads back as itself, with
// the list and without, and carries the sign of the check or mate it gives;
// the written moves of one position all differ.
void expect_round_trip(const chess::position& pos, const std::string& where) {
    chess::move_list legal;
    chess::legal_moves(pos, legal);
    std::set<std::string> written;
    for (int i = 0; i < legal.count; ++i) {
        const chess::move& m = legal.moves[i];
        // Eight characters are enough: the longest forms, such as "Qa1xb2+" or "exd8=Q+", take
        // seven. The string is built from the returned length, so it needs no terminator.
        char buffer[8];
        const std::string san(buffer, chess::write_san(pos, legal, m, buffer));
        EXPECT_EQ(san_of(pos, m), san) << where;
        // '+' after a check, '#' after a mate, neither otherwise.
        chess::position after = pos;
        chess::make_move(after, m);
        chess::move_list replies;
        chess::legal_moves(after, replies);
        // The side in question here is the one that must reply. A stalemate has no replies either,
        // but without a check it gets no sign.
        const char* sign = !chess::in_check(after) ? "" : replies.count ? "+" : "#";
        // Takes the tail from the first sign on: "Qh4#" gives "#". Without a sign the cut is at
        // size(), which gives an empty string and not an exception.
        EXPECT_EQ(san.substr(san.find_first_of("+#") == std::string::npos ? san.size() : san.find_first_of("+#")), sign)
            << where << ": " << san;
        // insert reports false for a text already in the set. Knights on b1 and f3 that were both
        // written "Nd2" would collide here.
        EXPECT_TRUE(written.insert(san).second) << where << ": " << san << " written twice";
        chess::move back;
        // back is compared next, so a failed read must stop here. ASSERT returns from this
        // function only, and the calling test goes on with its next position.
        ASSERT_EQ(chess::read_san(pos, legal, san, back), chess::san_ok) << where << ": " << san;
        EXPECT_EQ(back, m) << where << ": " << san << " read as " << coordinates(back);
        chess::move again;
        // The overload without a list has to arrive at the same move from the position alone.
        ASSERT_EQ(chess::read_san(pos, san, again), chess::san_ok) << where << ": " << san;
        EXPECT_EQ(again, m) << where << ": " << san;
    }
}

TEST(San, EveryMoveToDepthTwoReadsBackAsWritten) {
    for (const char* fen : reference_positions) {
        const chess::position pos = from_fen(fen);
        // This covers the first ply. The loop below covers the second by running the same check on
        // the position after each legal move.
        expect_round_trip(pos, fen);
        chess::move_list legal;
        chess::legal_moves(pos, legal);
        for (int i = 0; i < legal.count; ++i) {
            chess::position next = pos;
            chess::make_move(next, legal.moves[i]);
            expect_round_trip(next, std::string(fen) + " after " + coordinates(legal.moves[i]));
        }
    }
}

// A row whose result is not san_ok leaves the last two fields empty, as there is no move to
// compare. Coordinates put a promotion's letter last and in lower case, as in "e7d8q".
struct san_case {
    const char* fen;
    const char* text;
    chess::san_result result;
    const char* move;       // the move read, in coordinates (for san_ok)
    const char* canonical;  // the move written (for san_ok)
};

constexpr const char* start = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
// Knights on b1 and f3 both reach d2.
constexpr const char* two_knights = "4k3/8/8/8/8/5N2/8/1N2K3 w - - 0 1";
// Rooks on a1 and a5 both reach a3.
constexpr const char* two_rooks = "4k3/8/8/R7/8/8/8/R3K3 w - - 0 1";
// Queens on a1, c1 and a3 all reach b2.
constexpr const char* three_queens = "4k3/8/8/8/8/Q7/8/Q1Q1K3 w - - 0 1";
// Knights on c3 and g5 both reach e4, but the one on c3 is pinned.
constexpr const char* pinned_knight = "4k3/8/8/6N1/1b6/2N5/8/4K3 w - - 0 1";
// The fourth FEN field names d6, the square the black pawn has just passed over, so the e5 pawn
// may capture onto it although it is empty.
constexpr const char* en_passant = "4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 2";
constexpr const char* black_en_passant = "4k3/8/8/8/3Pp3/8/8/4K3 b - d3 0 1";
// The e7 pawn can step to e8 or take the rook on d8. With the king on g8, a new queen or rook on
// either square gives check along the rank, while a bishop or knight does not.
constexpr const char* promotion = "3r2k1/4P3/8/8/8/8/8/4K3 w - - 0 1";
// The rooks attack each other along the a and h files. An attacked rook does not prevent castling,
// so both sides stay open.
constexpr const char* castling = "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1";
constexpr const char* black_castling = "r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1";
// A bishop on g2 guards f1 (no short castling) and h1.
constexpr const char* through_check = "4k3/8/8/8/8/8/6b1/R3K2R w KQ - 0 1";
// Castling short puts the rook on f1, and the open f-file leads to the king on f8, so the move is
// written with a '+'.
constexpr const char* castling_check = "5k2/8/8/8/8/8/8/4K2R w K - 0 1";
// With White's f-pawn on f3 and g-pawn on g4, the diagonal from h4 to e1 is open, and the queen's
// move from d8 to h4 is mate.
constexpr const char* fools_mate = "rnbqkbnr/pppp1ppp/8/4p3/6P1/5P2/PPPPP2P/RNBQKBNR b KQkq - 0 2";

// Text of a readable form that fits no legal move is san_illegal, and text that fits several is
// san_ambiguous. The canonical form prefers the file, then the rank, then both. Among the three
// queens, c1 has its file to itself: "Qcb2". The a3 queen shares its file with a1 but not its
// rank: "Q3b2". The a1 queen shares its file with a3 and its rank with c1: "Qa1b2". Reading is
// looser than writing: a missing or wrong check sign is accepted, and so is a fuller origin than
// needed. "exd8" without a letter fits four promotions and is therefore ambiguous.
const san_case san_cases[] = {
    // Plain moves, captures, suffixes.
    {start, "e4", chess::san_ok, "e2e4", "e4"},
    {start, "Nf3", chess::san_ok, "g1f3", "Nf3"},
    {start, "Nf3+", chess::san_ok, "g1f3", "Nf3"},
    {start, "e4!", chess::san_ok, "e2e4", "e4"},
    {start, "e4?", chess::san_ok, "e2e4", "e4"},
    {start, "e4!!", chess::san_ok, "e2e4", "e4"},
    {start, "e4??", chess::san_ok, "e2e4", "e4"},
    {start, "e4!?", chess::san_ok, "e2e4", "e4"},
    {start, "e4?!", chess::san_ok, "e2e4", "e4"},
    {fools_mate, "Qh4#", chess::san_ok, "d8h4", "Qh4#"},
    {fools_mate, "Qh4", chess::san_ok, "d8h4", "Qh4#"},
    {fools_mate, "Qh4+", chess::san_ok, "d8h4", "Qh4#"},
    {fools_mate, "Qh4#!", chess::san_ok, "d8h4", "Qh4#"},
    {fools_mate, "Qh4+!?", chess::san_ok, "d8h4", "Qh4#"},
    {fools_mate, "Qxh4", chess::san_ok, "d8h4", "Qh4#"},  // an 'x' on a quiet move is forgiven
    {"8/8/8/8/4n3/2k5/8/1K6 b - - 0 1", "Nd2", chess::san_ok, "e4d2", "Nd2+"},
    {"8/8/1q6/8/8/8/2k5/K7 b - - 0 1", "Qb2", chess::san_ok, "b6b2", "Qb2#"},
    // Disambiguation by file, rank and square.
    {two_knights, "Nd2", chess::san_ambiguous, "", ""},
    {two_knights, "Nbd2", chess::san_ok, "b1d2", "Nbd2"},
    {two_knights, "Nfd2", chess::san_ok, "f3d2", "Nfd2"},
    {two_knights, "N1d2", chess::san_ok, "b1d2", "Nbd2"},
    {two_knights, "N3d2", chess::san_ok, "f3d2", "Nfd2"},
    {two_knights, "Nb1d2", chess::san_ok, "b1d2", "Nbd2"},
    {two_knights, "Ncd2", chess::san_illegal, "", ""},
    {two_rooks, "Ra3", chess::san_ambiguous, "", ""},
    {two_rooks, "Raa3", chess::san_ambiguous, "", ""},
    {two_rooks, "R1a3", chess::san_ok, "a1a3", "R1a3"},
    {two_rooks, "R5a3", chess::san_ok, "a5a3", "R5a3"},
    {two_rooks, "Ra1a3", chess::san_ok, "a1a3", "R1a3"},
    {three_queens, "Qb2", chess::san_ambiguous, "", ""},
    {three_queens, "Qab2", chess::san_ambiguous, "", ""},
    {three_queens, "Q1b2", chess::san_ambiguous, "", ""},
    {three_queens, "Qa1b2", chess::san_ok, "a1b2", "Qa1b2"},
    {three_queens, "Qa3b2", chess::san_ok, "a3b2", "Q3b2"},
    {three_queens, "Qcb2", chess::san_ok, "c1b2", "Qcb2"},
    // A pinned knight leaves the other one alone to reach e4.
    {pinned_knight, "Ne4", chess::san_ok, "g5e4", "Ne4"},
    {pinned_knight, "Nge4", chess::san_ok, "g5e4", "Ne4"},
    {pinned_knight, "Nce4", chess::san_illegal, "", ""},
    // En passant.
    {en_passant, "exd6", chess::san_ok, "e5d6", "exd6"},
    {en_passant, "exd6e.p.", chess::san_ok, "e5d6", "exd6"},
    {en_passant, "exd6e.p.+", chess::san_ok, "e5d6", "exd6"},
    {en_passant, "ed6", chess::san_ok, "e5d6", "exd6"},
    {en_passant, "e5d6", chess::san_ok, "e5d6", "exd6"},
    {en_passant, "d6", chess::san_illegal, "", ""},
    {en_passant, "e6e.p.", chess::san_illegal, "", ""},
    {en_passant, "exd6 e.p.", chess::san_unreadable, "", ""},
    {black_en_passant, "exd3", chess::san_ok, "e4d3", "exd3"},
    // Both pawns leave the rank, and the rook behind them gives check.
    {"8/8/8/R2pP2k/8/8/8/4K3 w - d6 0 1", "exd6", chess::san_ok, "e5d6", "exd6+"},
    // Promotions, with and without capture and '='.
    {promotion, "exd8=Q", chess::san_ok, "e7d8q", "exd8=Q+"},
    {promotion, "exd8Q+", chess::san_ok, "e7d8q", "exd8=Q+"},
    {promotion, "exd8=N", chess::san_ok, "e7d8n", "exd8=N"},
    {promotion, "exd8=R+", chess::san_ok, "e7d8r", "exd8=R+"},
    {promotion, "exd8=B", chess::san_ok, "e7d8b", "exd8=B"},
    {promotion, "e8=Q+", chess::san_ok, "e7e8q", "e8=Q+"},
    {promotion, "e8R", chess::san_ok, "e7e8r", "e8=R+"},
    {promotion, "e7d8q", chess::san_ok, "e7d8q", "exd8=Q+"},
    {promotion, "e7e8n", chess::san_ok, "e7e8n", "e8=N"},
    {promotion, "e7-e8=B", chess::san_ok, "e7e8b", "e8=B"},
    {promotion, "exd8", chess::san_ambiguous, "", ""},
    {promotion, "e8", chess::san_ambiguous, "", ""},
    {promotion, "e8=K", chess::san_unreadable, "", ""},
    {promotion, "e8=", chess::san_unreadable, "", ""},
    {start, "e4=Q", chess::san_illegal, "", ""},
    // Castling, both sides, both colours, both ways of writing.
    {castling, "O-O", chess::san_ok, "e1g1", "O-O"},
    {castling, "0-0", chess::san_ok, "e1g1", "O-O"},
    {castling, "O-O-O", chess::san_ok, "e1c1", "O-O-O"},
    {castling, "0-0-0", chess::san_ok, "e1c1", "O-O-O"},
    {castling, "Ke1g1", chess::san_ok, "e1g1", "O-O"},
    {castling, "e1c1", chess::san_ok, "e1c1", "O-O-O"},
    {castling, "Kg1", chess::san_illegal, "", ""},
    {black_castling, "O-O", chess::san_ok, "e8g8", "O-O"},
    {black_castling, "0-0-0", chess::san_ok, "e8c8", "O-O-O"},
    {black_castling, "O-O-O+", chess::san_ok, "e8c8", "O-O-O"},
    {through_check, "O-O", chess::san_illegal, "", ""},
    {through_check, "O-O-O", chess::san_ok, "e1c1", "O-O-O"},
    {castling_check, "O-O", chess::san_ok, "e1g1", "O-O+"},
    {start, "O-O", chess::san_illegal, "", ""},
    // The long forms.
    {start, "e2e4", chess::san_ok, "e2e4", "e4"},
    {start, "e2-e4", chess::san_ok, "e2e4", "e4"},
    {start, "Ng1f3", chess::san_ok, "g1f3", "Nf3"},
    {start, "Ng1-f3", chess::san_ok, "g1f3", "Nf3"},
    {start, "g1f3", chess::san_ok, "g1f3", "Nf3"},
    {start, "Pe2e4", chess::san_ok, "e2e4", "e4"},
    {start, "Bg1f3", chess::san_illegal, "", ""},
    {start, "e2e5", chess::san_illegal, "", ""},
    // Illegal and unreadable.
    {start, "e5", chess::san_illegal, "", ""},
    {start, "Nf6", chess::san_illegal, "", ""},
    {start, "Ke2", chess::san_illegal, "", ""},
    {start, "", chess::san_unreadable, "", ""},
    {start, "+", chess::san_unreadable, "", ""},
    {start, "--", chess::san_unreadable, "", ""},
    {start, "Z0", chess::san_unreadable, "", ""},
    {start, "Nf9", chess::san_unreadable, "", ""},
    {start, "Xe4", chess::san_unreadable, "", ""},
    {start, "nf3", chess::san_unreadable, "", ""},
    {start, "E4", chess::san_unreadable, "", ""},
    {start, "4e5", chess::san_unreadable, "", ""},
    {start, "xe4", chess::san_unreadable, "", ""},
    {start, "-e4", chess::san_unreadable, "", ""},
    {start, "N-f3", chess::san_unreadable, "", ""},
    {start, "NNf3", chess::san_unreadable, "", ""},
    {start, "e4 ", chess::san_unreadable, "", ""},
    {start, "O-O-O-O", chess::san_unreadable, "", ""},
    {start, "o-o", chess::san_unreadable, "", ""},
};

TEST(San, ReadAndWrittenAsTheTableSays) {
    for (const san_case& c : san_cases) {
        const chess::position pos = from_fen(c.fen);
        chess::move m;
        const chess::san_result r = chess::read_san(pos, c.text, m);
        EXPECT_EQ(r, c.result) << c.fen << ": \"" << c.text << "\" read as " << coordinates(m);
        chess::move_list legal;
        chess::legal_moves(pos, legal);
        chess::move from_list;
        // Reading with a ready list must give the same result as reading without one, for the
        // failing rows too.
        EXPECT_EQ(chess::read_san(pos, legal, c.text, from_list), r) << c.fen << ": \"" << c.text << "\"";
        // Only a row that was expected to succeed and did has moves to compare. A mismatch between
        // the two results has already been reported above.
        if (r != chess::san_ok || c.result != chess::san_ok) continue;
        EXPECT_EQ(from_list, m) << c.fen << ": \"" << c.text << "\"";
        EXPECT_EQ(coordinates(m), c.move) << c.fen << ": \"" << c.text << "\"";
        // The text read may be loose, but what is written back must be canonical: "Qxh4" in the
        // mate position returns as "Qh4#".
        EXPECT_EQ(san_of(pos, m), c.canonical) << c.fen << ": \"" << c.text << "\"";
        // The candidates read_san leaves are enough to write the move.
        chess::move_list candidates;
        chess::move with_candidates;
        // This overload also fills candidates, which are used below, so a failure ends the whole
        // test.
        ASSERT_EQ(chess::read_san(pos, c.text, with_candidates, candidates), chess::san_ok) << c.text;
        EXPECT_EQ(with_candidates, m) << c.fen << ": \"" << c.text << "\"";
        char buffer[8];
        // write_san finds what a move must be told apart from in the list it gets. For "Nbd2" the
        // candidates must still hold the f3 knight's move to d2, or the result would shrink to
        // "Nd2".
        EXPECT_EQ(std::string(buffer, chess::write_san(pos, candidates, m, buffer)), c.canonical)
            << c.fen << ": \"" << c.text << "\"";
    }
}

}  // namespace
