// pgn2pos's loop in memory: the PGN syntax it reads, every way a game is cut
// short with its line on standard error, --first, and failed reads and
// writes. Every case runs with its input handed over whole and in pieces of
// 1, 2, 3 and 7 bytes, which must give the same result.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "pgn2pos/pgn2pos.h"
#include "pgn2pos/pgn_bytes.h"
#include "tests/support/record_check.h"
#include "tests/support/run_filter.h"

namespace {

using testing_support::chunked_input;
using testing_support::filter_result;
using testing_support::run_filter;
using testing_support::string_output;
using namespace std::string_literals;

int run_all_moves(io::byte_source in, io::byte_sink out, io::byte_sink err) { return pgn2pos::run(in, out, err, {}); }
int run_first_moves(io::byte_source in, io::byte_sink out, io::byte_sink err) {
    return pgn2pos::run(in, out, err, {.first_only = true});
}
// Lines of FEN, UCI and SAN are not records, so this loop is not given to check_case, which ends
// in check_records; the --fen test calls run_filter and check_fen_lines itself.
int run_fen(io::byte_source in, io::byte_sink out, io::byte_sink err) {
    return pgn2pos::run(in, out, err, {.fen = true});
}
int run_fen_first(io::byte_source in, io::byte_sink out, io::byte_sink err) {
    return pgn2pos::run(in, out, err, {.first_only = true, .fen = true});
}

// The records of 1. e4 e5 in game G.
std::string e4_e5(int g) {
    const std::string n = std::to_string(g);
    // A record holds the position before its move, so the pawn on e4 shows first in Black's
    // record. Both carry move number 1, White's with one dot and Black's with three. The number g
    // counts the games of the whole input, those cut short or without moves too.
    return "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR/ w Pe2e4 game " + n + ", 1. e4\n" +
           "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR/ b Pe7e5 game " + n + ", 1... e5\n";
}
std::string e4(int g) {
    return "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR/ w Pe2e4 game " + std::to_string(g) + ", 1. e4\n";
}

std::string repeated(std::string_view text, int times) {
    std::string s;
    for (int i = 0; i < times; ++i) s += text;
    return s;
}

// The input is a std::string since it may hold NUL bytes: the case of any bytes in tags and
// comments gives its literal the s suffix, without which the conversion would stop at the first
// NUL. The expected result joins status, output and messages, so a stray message fails a case as a
// wrong record does.
struct run_case {
    const char* name;
    std::string input;
    filter_result expected;
};

// Runs the whole input once against the expected result, then the pieces against that first run. A
// failure in the pieces alone therefore points at something lost between two reads, not at how the
// syntax is read.
void check_case(const run_case& c, testing_support::filter_loop loop = run_all_moves) {
    SCOPED_TRACE(c.name);
    const filter_result whole = run_filter(loop, c.input);
    EXPECT_EQ(whole, c.expected);
    for (std::size_t piece : {1, 2, 3, 7}) {
        EXPECT_EQ(run_filter(loop, chunked_input{c.input, piece}), whole) << "in pieces of " << piece;
    }
    EXPECT_EQ(pgn2pos_check::check_records(whole.out), "");
    EXPECT_EQ(pgn2pos_check::check_diagnostics(whole.err, whole.status), "");
}

filter_result ok(std::string out) { return {0, std::move(out), ""}; }

// 1 for a byte that ends a token of movetext: a blank or a delimiter.
unsigned ends_token_expected(unsigned char c) {
    // The rule byte by byte, against which token_ends_16 is tested. The view leaves out the
    // literal's closing NUL, so byte 0 is not found and ends no token. Neither does a dot: 1.e4 is
    // one token by this rule. The result is 0 or 1 as unsigned, which the test shifts into place
    // as a mask bit.
    return std::string_view(" \t\n\v\f\r{}()[];$").find(static_cast<char>(c)) != std::string_view::npos;
}

// The en passant square e3 is given though no black pawn can take there. The reader must accept
// such a tag; the --fen lines write the same position with a dash in that field.
const std::string after_e4_fen = "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1";

TEST(Pgn2posSyntax, FeaturesOfPgnInTheWild) {
    // In the nested variations the depth is 1 at the first bracket and 2 before 1. c4. The closing
    // brackets inside {)} and after ; do not count, the one on the next line goes back to 1, the
    // pair around 1... Nf6 opens and closes, and the last reaches 0, so e5 is played in the main
    // line. One byte order mark literal is split because a hex escape takes every hex digit after
    // it, and the 1 of the move number would join \xBF.
    const std::vector<run_case> cases = {
        {"empty input", "", ok("")},
        {"tags only", "[Event \"x\"]\n[Site \"y\"]\n", ok("")},
        {"comments only", "{ a } ; b\n% c\n", ok("")},
        {"plain movetext", "1. e4 e5 *\n", ok(e4_e5(1))},
        {"tags with escapes", "[Event \"a \\\"quoted\\\" \\\\ word\"]\n[Site \"]\"]\n\n1. e4 e5 1-0\n", ok(e4_e5(1))},
        {"a quote left unescaped in a value", "[Event \"He said \"hi\" \"]\n1. e4 e5\n", ok(e4_e5(1))},
        {"tags glued, blanks inside", "[Event\t\"x\"][ Site  \"y\" ]\n1. e4 e5\n", ok(e4_e5(1))},
        {"any bytes in tags and comments", "[Event \"\x01\xff\0\x80\"]\n1. e4 {\0\xfe\x1b[31m} e5\n"s, ok(e4_e5(1))},
        {"move numbers glued", "1.e4 1...e5", ok(e4_e5(1))},
        {"move numbers with two dots", "1. e4 1.. e5", ok(e4_e5(1))},
        {"move numbers missing", "e4 e5", ok(e4_e5(1))},
        {"move number and dots apart", "1 . e4 1 ... e5", ok(e4_e5(1))},
        {"comment over lines with clock and eval", "1. e4 { [%clk 0:03:00]\n[%eval 0.25]\n( ) ; x } e5\n",
         ok(e4_e5(1))},
        {"comment glued to moves", "1.e4{x}e5{y}", ok(e4_e5(1))},
        {"semicolon comment", "1. e4 ; 1... d5 {\ne5\n", ok(e4_e5(1))},
        {"percent line", "% 1. d4 {\n1. e4 e5\n", ok(e4_e5(1))},
        {"percent not at the start of a line is a token",
         "1. e4 %e5\n",
         {1, e4(1), "pgn2pos: game 1, line 1: unreadable move \"%e5\" at 1...\n"}},
        {"NAGs", "1. e4 $1 $14 e5 $2", ok(e4_e5(1))},
        {"annotation glyphs apart and glued", "1. e4!! ! e5?! +=", ok(e4_e5(1))},
        {"nested variations with comments", "1. e4 (1. d4 (1. c4 {)} ; )\n) d5 $1 (1... Nf6)) e5", ok(e4_e5(1))},
        {"variation over lines with a percent line", "1. e4 (1. d4\n% )\n) e5", ok(e4_e5(1))},
        {"result 1-0", "1. e4 e5 1-0 1. e4 e5", ok(e4_e5(1) + e4_e5(2))},
        {"result 0-1", "1. e4 e5 0-1 1. e4 e5", ok(e4_e5(1) + e4_e5(2))},
        {"result 1/2-1/2", "1. e4 e5 1/2-1/2 1. e4 e5", ok(e4_e5(1) + e4_e5(2))},
        {"result *", "1. e4 e5 * 1. e4 e5", ok(e4_e5(1) + e4_e5(2))},
        {"no result before the next tags", "[A \"1\"]\n1. e4 e5\n[A \"2\"]\n1. e4 e5", ok(e4_e5(1) + e4_e5(2))},
        {"byte order mark before tags", "\xEF\xBB\xBF[Event \"x\"]\n1. e4 e5", ok(e4_e5(1))},
        {"byte order mark before moves",
         "\xEF\xBB\xBF"
         "1. e4 e5",
         ok(e4_e5(1))},
        {"long forms", "1. e2e4 e7-e5", ok(e4_e5(1))},
        {"e.p. written apart",
         "[FEN \"rnbqkbnr/1pp1pppp/p7/3pP3/8/8/PPPP1PPP/RNBQKBNR w KQkq d6 0 3\"]\n3. exd6 e.p. *",
         ok("rnbqkbnr/1pp1pppp/p7/3pP3/8/8/PPPP1PPP/RNBQKBNR/ w Pe5xPd6 game 1, 3. exd6\n")},
        {"castling written with zeros", "[FEN \"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1\"]\n1. 0-0 0-0-0",
         ok("r3k2r/8/8/8/8/8/8/R3K2R/ w Ke1g1 game 1, 1. O-O\nr3k2r/8/8/8/8/8/8/R4RK1/ b Ke8c8 game 1, 1... O-O-O\n")},
        {"FEN tag with SetUp", "[SetUp \"1\"]\n[FEN \"" + after_e4_fen + "\"]\n1... e5",
         ok("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR/ b Pe7e5 game 1, 1... e5\n")},
        {"FEN tag without SetUp, fields missing", "[FEN \"8/8/8/8/8/8/8/K6k b\"]\n1... Kg1",
         ok("8/8/8/8/8/8/8/K6k/ b Kh1g1 game 1, 1... Kg1\n")},
        {"FEN tag's move number", "[FEN \"8/8/8/8/8/8/8/K6k w - - 5 40\"]\n40. Kb1 Kg2 41. Ka1",
         ok("8/8/8/8/8/8/8/K6k/ w Ka1b1 game 1, 40. Kb1\n8/8/8/8/8/8/8/1K5k/ b Kh1g2 game 1, 40... Kg2\n"
            "8/8/8/8/8/8/6k1/1K6/ w Kb1a1 game 1, 41. Ka1\n")},
        {"FEN tag's sloppy castling right dropped",
         "[FEN \"4k3/8/8/8/8/8/8/4K3 w KQkq - 0 1\"]\n1. Kg1",
         {1, "", "pgn2pos: game 1, line 2: illegal move \"Kg1\" at 1.\n"}},
        {"standard variants",
         "[Variant \"Standard\"]\n1. e4 e5 [Variant \"from position\"]\n1. e4 e5\n"
         "[Variant \"Regular\"]\n1. e4 e5 [Variant \" regular \"]\n1. e4 e5 [Variant \"\"]\n1. e4 e5",
         ok(e4_e5(1) + e4_e5(2) + e4_e5(3) + e4_e5(4) + e4_e5(5))},
        {"tokens of a record",
         "[FEN \"r3k2r/1P6/8/3pP3/8/8/8/R3K2R w KQkq d6 0 1\"]\n1. exd6 O-O 2. bxa8=N Kg7 3. O-O-O",
         ok("r3k2r/1P6/8/3pP3/8/8/8/R3K2R/ w Pe5xPd6 game 1, 1. exd6\n"
            "r3k2r/1P6/3P4/8/8/8/8/R3K2R/ b Ke8g8 game 1, 1... O-O\n"
            "r4rk1/1P6/3P4/8/8/8/8/R3K2R/ w Pb7xRa8=N game 1, 2. bxa8=N\n"
            "N4rk1/8/3P4/8/8/8/8/R3K2R/ b Kg8g7 game 1, 2... Kg7\n"
            "N4r2/6k1/3P4/8/8/8/8/R3K2R/ w Ke1c1 game 1, 3. O-O-O\n")},
    };
    for (const run_case& c : cases) check_case(c);
}

// Each expected status is 1, even where the next game is read whole. The records before a fault
// stay written, the rest of that game is passed over without a second message, and the next game
// keeps its number. Ne2 is ambiguous because the knights on c3 and g1 both reach e2; the null move
// is refused because Qh5 gives check along the diagonal that the f-pawn opened.
TEST(Pgn2posErrors, EachGameCutShortIsToldOnce) {
    // The leading line end puts the tag at the start of a line, which is enough after a bad move
    // or FEN. After an unreadable tag or one left open at its line's end, the inputs add one more
    // line end to make a blank line, since without it the '[' would still belong to the faulty
    // game.
    const std::string ok_game = "\n[Event \"next\"]\n1. e4 e5\n";
    const std::vector<run_case> cases = {
        {"illegal move",
         "1. e4 e5 2. Nf6 Nf3 *" + ok_game,
         {1, e4_e5(1) + e4_e5(2), "pgn2pos: game 1, line 1: illegal move \"Nf6\" at 2.\n"}},
        {"ambiguous move",
         "1. e4 e5 2. Nc3 Nc6 3. Ne2" + ok_game,
         {1,
          e4_e5(1) + "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR/ w Nb1c3 game 1, 2. Nc3\n" +
              "rnbqkbnr/pppp1ppp/8/4p3/4P3/2N5/PPPP1PPP/R1BQKBNR/ b Nb8c6 game 1, 2... Nc6\n" + e4_e5(2),
          "pgn2pos: game 1, line 1: ambiguous move \"Ne2\" at 3.\n"}},
        {"unreadable move",
         "1. e4 xyz" + ok_game,
         {1, e4(1) + e4_e5(2), "pgn2pos: game 1, line 1: unreadable move \"xyz\" at 1...\n"}},
        {"unreadable move of bytes to escape",
         "1. \x01\xff\"\\" + ok_game,
         {1, e4_e5(2), "pgn2pos: game 1, line 1: unreadable move \"\\x01\\xff\\\"\\\\\" at 1.\n"}},
        {"move longer than kept",
         "1. e4 " + std::string(40, 'a') + ok_game,
         {1, e4(1) + e4_e5(2),
          "pgn2pos: game 1, line 1: unreadable move \"" + std::string(32, 'a') + "...\" at 1...\n"}},
        {"move longer than kept, glued to its number",
         "1." + std::string(40, 'x') + ok_game,
         {1, e4_e5(2), "pgn2pos: game 1, line 1: unreadable move \"" + std::string(32, 'x') + "...\" at 1.\n"}},
        {"move longer than kept, glued to a black move number",
         "1. e4 1..." + std::string(40, 'x') + ok_game,
         {1, e4(1) + e4_e5(2),
          "pgn2pos: game 1, line 1: unreadable move \"" + std::string(32, 'x') + "...\" at 1...\n"}},
        {"a move number glued to digits",
         "1.4 e4" + ok_game,
         {1, e4_e5(2), "pgn2pos: game 1, line 1: unreadable move \"4\" at 1.\n"}},
        {"a move number longer than a move is kept",
         "1" + std::string(40, '3') + ". e4" + ok_game,
         {1, e4_e5(2), "pgn2pos: game 1, line 1: unreadable move \"1" + std::string(31, '3') + "...\" at 1.\n"}},
        {"a closing bracket with nothing open",
         "1. e4 ) e5" + ok_game,
         {1, e4(1) + e4_e5(2), "pgn2pos: game 1, line 1: unreadable move \")\" at 1...\n"}},
        {"null move in check",
         "1. e4 f5 2. Qh5+ -- 3. Qxe8" + ok_game,
         {1,
          e4(1) + "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR/ b Pf7f5 game 1, 1... f5\n" +
              "rnbqkbnr/ppppp1pp/8/5p2/4P3/8/PPPP1PPP/RNBQKBNR/ w Qd1h5 game 1, 2. Qh5+\n" + e4_e5(2),
          "pgn2pos: game 1, line 1: null move \"--\" at 2...\n"}},
        {"bad FEN tag",
         "[Event \"x\"]\n[FEN \"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP w - - 0 1\"]\n1. e4" + ok_game,
         {1, e4_e5(2),
          "pgn2pos: game 1, line 2: bad FEN tag \"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP w - - 0 1\": not eight ranks\n"}},
        {"bad FEN tag, side not to move in check",
         "[FEN \"4k3/8/8/8/8/8/8/r3K3 b - - 0 1\"]\n1... Kd8" + ok_game,
         {1, e4_e5(2),
          "pgn2pos: game 1, line 1: bad FEN tag \"4k3/8/8/8/8/8/8/r3K3 b - - 0 1\": side not to move in check\n"}},
        {"FEN tag too long",
         "[FEN \"" + std::string(300, '1') + "\"]\n1. e4" + ok_game,
         {1, e4_e5(2), "pgn2pos: game 1, line 1: bad FEN tag \"" + std::string(255, '1') + "...\": too long\n"}},
        {"FEN tag too long, of bytes written escaped",
         "[FEN \"" + std::string(300, '\xaf') + "\"]\n1. e4" + ok_game,
         {1, e4_e5(2), "pgn2pos: game 1, line 1: bad FEN tag \"" + repeated("\\xaf", 255) + "...\": too long\n"}},
        {"unsupported variant",
         "[Variant \"Chess960\"]\n1. e4" + ok_game,
         {1, e4_e5(2), "pgn2pos: game 1, line 1: unsupported variant \"Chess960\"\n"}},
        {"unreadable tag", "[Event]\n1. e4\n" + ok_game, {1, e4_e5(2), "pgn2pos: game 1, line 1: unreadable tag\n"}},
        {"tag left open at the line end",
         "[Event \"x\n1. e4\n" + ok_game,
         {1, e4_e5(2), "pgn2pos: game 1, line 1: tag left open\n"}},
        {"tag left open at the end",
         "1. e4 e5 [Event \"x\\",
         {1, e4_e5(1), "pgn2pos: game 2, line 1: tag left open\n"}},
        {"comment left open",
         "1. e4 e5 {\n[Event \"x\"]\n1. e4 e5",
         {1, e4_e5(1), "pgn2pos: game 1, line 1: comment left open\n"}},
        {"comment left open after the result",
         "1. e4 e5 1-0\n\n{ notes",
         {1, e4_e5(1), "pgn2pos: game 2, line 3: comment left open\n"}},
        {"comment left open in a variation",
         "1. e4 (1. d4 {\n) e5",
         {1, e4(1), "pgn2pos: game 1, line 1: comment left open\n"}},
        {"variation left open",
         "1. e4 e5\n(2. Nf3 (2. f4)",
         {1, e4_e5(1), "pgn2pos: game 1, line 2: variation left open\n"}},
        {"variation left open before the next game",
         "1. e4 (1. d4\n" + ok_game,
         {1, e4(1) + e4_e5(2), "pgn2pos: game 1, line 1: variation left open\n"}},
        {"lines counted through comments and variations",
         "{a\nb}\n(c\nd)\n;e\n%f\n1. e4 Nf3",
         {1, e4(1), "pgn2pos: game 1, line 7: illegal move \"Nf3\" at 1...\n"}},
        {"only the first fault of a game",
         "1. e4 Nf3 xyz {",
         {1, e4(1), "pgn2pos: game 1, line 1: illegal move \"Nf3\" at 1...\n"}},
        {"several games cut",
         "1. Nf6 *\n1. e4 e5 *\n1. e4 e5 2. Ke3 *",
         {1, e4_e5(2) + e4_e5(3),
          "pgn2pos: game 1, line 1: illegal move \"Nf6\" at 1.\npgn2pos: game 3, line 3: illegal move \"Ke3\" at "
          "2.\n"}},
    };
    for (const run_case& c : cases) check_case(c);
}

// Move numbers of one digit to six, across 10,000 and 100,000.
TEST(Pgn2posRecords, MoveNumbersOfAnyLength) {
    // The move number starts from the FEN's last field and goes up after Black's move, so within
    // this game it gains a digit between Kd7 at 9999... and Ke3 at 10000.
    check_case({"from 9999 to 10001",
                "[FEN \"4k3/8/8/8/8/8/8/4K3 w - - 0 9999\"]\n\n9999. Kd2 Kd7 10000. Ke3 Ke6 10001. Kf4 *\n",
                ok("4k3/8/8/8/8/8/8/4K3/ w Ke1d2 game 1, 9999. Kd2\n"
                   "4k3/8/8/8/8/8/3K4/8/ b Ke8d7 game 1, 9999... Kd7\n"
                   "8/3k4/8/8/8/8/3K4/8/ w Kd2e3 game 1, 10000. Ke3\n"
                   "8/3k4/8/8/8/4K3/8/8/ b Kd7e6 game 1, 10000... Ke6\n"
                   "8/8/4k3/8/8/4K3/8/8/ w Ke3f4 game 1, 10001. Kf4\n")});
    check_case({"from 99999 to 100000", "[FEN \"4k3/8/8/8/8/8/8/4K3 b - - 0 99999\"]\n\n99999... Kd7 100000. Kd2 *\n",
                ok("4k3/8/8/8/8/8/8/4K3/ b Ke8d7 game 1, 99999... Kd7\n"
                   "8/3k4/8/8/8/8/8/4K3/ w Ke1d2 game 1, 100000. Kd2\n")});
}

// Where a game begins and ends, and the game numbers after it; with
// --first too.
TEST(Pgn2posGames, WhereAGameBegins) {
    // Tags alone, closed by a blank line. The king on e1, the rook on h1 and the K right make O-O
    // playable at once, which it is not in the standard position, so a case can show whether the
    // moves that follow belong to this game.
    const std::string fen_game = "[Event \"p1\"]\n[FEN \"4k3/8/8/8/8/8/8/4K2R w K - 0 1\"]\n\n";
    const std::string castle = "4k3/8/8/8/8/8/8/4K2R/ w Ke1g1 game 1, 1. O-O\n";
    // A repeated tag name begins a game, in any case of letters: [event] after [Event]. Three
    // Event tags in a row are therefore games 1, 2 and 3, and the moves after them belong to game
    // 3. A Site tag after the blank line is new to its game, so it joins the tags before it and
    // the castling is game 1's. A fault between two games takes a number as well: the lone [Event]
    // after game 1 is game 2, and the next moves are game 3's.
    const std::vector<run_case> cases = {
        {"a game of tags only, then a game", fen_game + "[Event \"p2\"]\n\n1. e4 *\n", ok(e4(2))},
        {"a second tag of the same name begins a game", "[Event \"a\"]\n[Site \"b\"]\n[event \"c\"]\n1. e4 e5\n",
         ok(e4_e5(2))},
        {"a second FEN tag begins a game",
         "[FEN \"4k3/8/8/8/8/8/8/4K2R w K - 0 1\"]\n[FEN \"" + after_e4_fen + "\"]\n1... e5\n",
         ok("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR/ b Pe7e5 game 2, 1... e5\n")},
        {"a blank line inside the tags does not", fen_game + "[Site \"x\"]\n\n1. O-O *\n", ok(castle)},
        {"games of tags only keep counting", "[Event \"1\"]\n[Event \"2\"]\n[Event \"3\"]\n\n1. e4 e5 *\n1. e4 e5\n",
         ok(e4_e5(3) + e4_e5(4))},
        {"a game of a result only counts", "*\n1-0\n1. e4 e5\n", ok(e4_e5(3))},
        {"a tag after moves begins a game", "1. e4 e5\n[Event \"x\"]\n1. e4 e5", ok(e4_e5(1) + e4_e5(2))},
        {"a tag after a move number begins a game", "[Event \"x\"]\n1.\n[Event \"y\"]\n1. e4 e5", ok(e4_e5(2))},
        {"a comment between tags is the game's", "[Event \"x\"]\n{ note }\n[Site \"y\"]\n1. e4 e5", ok(e4_e5(1))},
        {"a tag value broken by a line end: the game ends at its result",
         "[Event \"x\"]\n[Site \"Somewhere\non the Earth\"]\n[Result \"1-0\"]\n\n1. e4 1-0\n1. e4 e5\n",
         {1, e4_e5(2), "pgn2pos: game 1, line 2: tag left open\n"}},
        {"after a fault, a tag section after a blank line begins a game",
         "[Event \"x\"]\n[Site \"broken\n[Event \"y\"]\n1. e4\n\n[Event \"z\"]\n1. e4 e5\n",
         {1, e4_e5(2), "pgn2pos: game 1, line 2: tag left open\n"}},
        {"after a fault, a tag after a result begins a game",
         "[Event]\n1. e4 * [Event \"y\"]\n1. e4 e5\n",
         {1, e4_e5(2), "pgn2pos: game 1, line 1: unreadable tag\n"}},
        {"a fault between games is the next game's",
         "1. e4 e5 *\n[Event]\n\n[Event \"y\"]\n1. e4 e5\n",
         {1, e4_e5(1) + e4_e5(3), "pgn2pos: game 2, line 2: unreadable tag\n"}},
    };
    for (const run_case& c : cases) check_case(c);
    // --first gives a game without moves the record of its starting
    // position in the no-move form: after its tags, a result alone, at the
    // end of the input; not for a game cut short.
    const std::vector<run_case> first = {
        {"games of tags only, --first",
         fen_game + "[Event \"p2\"]\n\n1. e4 e5 *\n" + fen_game + "1. O-O Kd7\n" + fen_game + "*\n\n" + fen_game,
         ok("4k3/8/8/8/8/8/8/4K2R/ w -0000 game 1\n" + e4(2) + "4k3/8/8/8/8/8/8/4K2R/ w Ke1g1 game 3, 1. O-O\n" +
            "4k3/8/8/8/8/8/8/4K2R/ w -0000 game 4\n4k3/8/8/8/8/8/8/4K2R/ w -0000 game 5\n")},
        {"a game of a result only, the standard position; not a game cut short",
         "*\n[FEN \"8/8 w\"]\n\n*\n",
         {1, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR/ w -0000 game 1\n",
          "pgn2pos: game 2, line 2: bad FEN tag \"8/8 w\": not eight ranks\n"}},
    };
    for (const run_case& c : first) check_case(c, run_first_moves);
}

// Line ends of LF, CR LF and CR alone, for ';' and '%' and the lines told.
TEST(Pgn2posLineEnds, CarriageReturnsEndLines) {
    const std::vector<run_case> cases = {
        {"CR LF", "[Event \"x\"]\r\n\r\n1. e4\r\ne5 {\r\n} 1-0\r\n", ok(e4_e5(1))},
        {"CR only", "[Event \"x\"]\r\r1. e4\re5 {\r} 1-0\r", ok(e4_e5(1))},
        {"CR only: a ; comment ends at its line", "1. e4 ; e5?\re5 *\r1. e4 e5\r", ok(e4_e5(1) + e4_e5(2))},
        {"CR only: a % line", "% 1. d4\r1. e4 e5\r", ok(e4_e5(1))},
        {"CR only: the lines told",
         "[Event \"x\"]\r\r1. e4\r{\r\r}\re5 2. Ke3\r",
         {1, e4_e5(1), "pgn2pos: game 1, line 7: illegal move \"Ke3\" at 2.\n"}},
        {"CR LF: the lines told",
         "[Event \"x\"]\r\n\r\n1. e4\r\n(\r\n1. d4) {\r\n}\r\ne5 2. Ke3\r\n",
         {1, e4_e5(1), "pgn2pos: game 1, line 7: illegal move \"Ke3\" at 2.\n"}},
        {"LF CR is two line ends",
         "1. e4\n\re5 2. Ke3",
         {1, e4_e5(1), "pgn2pos: game 1, line 3: illegal move \"Ke3\" at 2.\n"}},
        {"CR only: a blank line after a fault",
         "[Event\r1. e4\r\r[Event \"y\"]\r1. e4 e5\r",
         {1, e4_e5(2), "pgn2pos: game 1, line 1: unreadable tag\n"}},
        {"CR only: a tag value broken by a line end",
         "[Event \"x\r\"]\r1. e4 *\r1. e4 e5",
         {1, e4_e5(2), "pgn2pos: game 1, line 1: tag left open\n"}},
    };
    for (const run_case& c : cases) check_case(c);
}

// The same games written with LF, CR LF and CR line ends give the same
// records, game numbers, messages and lines told: the cases where a line end
// counts, after a tag's fault above all, where only a blank line before a
// '[' or the result ends the game. (check_case's pieces of 1, 2 and 3 bytes
// put a CR LF pair across every boundary between reads.)
TEST(Pgn2posLineEnds, EveryLineEndGivesTheSameGames) {
    const std::string told_1 = "pgn2pos: game 1, line 1: unreadable tag\n";
    const std::vector<run_case> cases = {
        {"a faulty tag, then a tag and a blank line: one game",
         "[Site=]\n[Event \"x\"]\n\n1. e4 e5 *\n",
         {1, "", told_1}},
        {"a faulty tag, then a result: the next game is the second",
         "[A]\n[B \"y\"]\n*\n1. e4 *\n",
         {1, e4(2), told_1}},
        {"a tag left open, then a tag and a blank line",
         "[Event \"x\n[Site \"y\"]\n\n1. e4 e5 *\n1. e4 e5\n",
         {1, e4_e5(2), "pgn2pos: game 1, line 1: tag left open\n"}},
        {"after a fault, a line of blanks before a tag begins a game",
         "[Event]\n1. e4\n \t\n[Event \"y\"]\n1. e4 e5\n",
         {1, e4_e5(2), told_1}},
        {"after a fault, a line of its own ends no game",
         "[Event]\n%x\n[Event \"y\"]\n; z\n[Site \"w\"]\n1. e4 *\n",
         {1, "", told_1}},
        {"blank lines inside the tags", "[Event \"x\"]\n\n[Site \"y\"]\n\n\n1. e4 e5 *\n", ok(e4_e5(1))},
        {"the lines told after blank lines, comments and variations",
         "[Event]\n\n\n[Event \"y\"]\n\n1. e4 {\n\n} (1. d4\n\n) ; x\ne5 2. Ke3\n",
         {1, e4_e5(2), told_1 + "pgn2pos: game 2, line 11: illegal move \"Ke3\" at 2.\n"}},
    };
    for (const run_case& c : cases) {
        for (std::string_view end : {"\r\n", "\r", "\n"}) {
            std::string input;
            for (char ch : c.input) ch == '\n' ? input += end : input += ch;
            SCOPED_TRACE(end == "\n" ? "LF" : end == "\r" ? "CR" : "CR LF");
            check_case({c.name, input, c.expected});
        }
    }
}

// A comment's line ends, which the reader counts sixteen bytes at a time
// where the buffer holds them: a CR LF pair, a lone CR or an LF at every
// place in the sixteen and across two of them, in reads whose ends fall
// inside the comment (a pair split between two reads among them).
TEST(Pgn2posLineEnds, LineEndsInsideLongComments) {
    const filter_result expected = {1, e4_e5(1), "pgn2pos: game 1, line 4: illegal move \"Ke3\" at 2.\n"};
    for (std::string_view end : {"\r\n", "\r", "\n"}) {
        // Twenty lengths move the first line end through all sixteen places and on into the next
        // sixteen bytes. The 17 y's keep the second more than sixteen bytes behind the first, so
        // the two never share one step.
        for (std::size_t before = 0; before < 20; ++before) {
            const std::string input = "1. e4 {" + std::string(before, 'x') + std::string(end) + std::string(17, 'y') +
                                      std::string(end) + "}" + std::string(end) + "e5 2. Ke3\n";
            SCOPED_TRACE(testing::Message() << (end == "\n"   ? "LF"
                                                : end == "\r" ? "CR"
                                                              : "CR LF")
                                            << " after " << before << " bytes");
            // npos hands the input over whole. Seven bytes stand before the x's, so with 8 of them
            // and CR LF the CR is the sixteenth byte, and pieces of 16 end the first read between
            // it and its LF.
            for (std::size_t piece : {std::string_view::npos, std::size_t{16}, std::size_t{17}, std::size_t{23}}) {
                EXPECT_EQ(run_filter(run_all_moves, chunked_input{input, piece}), expected) << "in pieces of " << piece;
            }
        }
    }
}

// A move's text in its message is cut at max_move bytes of the move itself,
// a move number glued to it not counted.
TEST(Pgn2posErrors, LongMoveCutAtItsOwnBytes) {
    const std::string move = "Nf3" + std::string(40, 'x');
    const std::string told = "pgn2pos: game 1, line 1: unreadable move \"" + move.substr(0, 32) + "...\" at 1.\n";
    // None of the prefixes changes the place told: even 123... and a bare ... give "at 1.", since
    // the number and the side come from the game's own position, not from the text.
    for (const char* number : {"", "1.", "123...", "..."}) {
        check_case({number, number + move + " *\n", {1, "", told}});
    }
}

// A null move in the main line is a pass; inside a variation it is skipped.
TEST(Pgn2posNullMoves, APassGivesNoRecord) {
    // A pass changes the side to move and the count though it writes nothing: after 1. e4 and two
    // passes, e5 is Black's move at 2... In the en passant case, f5 would let the pawn on e5 take
    // on f6, but White's pass lets that right lapse, so 4. exf6 is illegal. A pass in a variation
    // leaves the main line alone, so e5 is still at 1... there.
    const std::vector<run_case> cases = {
        {"black passes", "1. e4 -- 2. d4 e5",
         ok(e4(1) + "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR/ w Pd2d4 game 1, 2. d4\n" +
            "rnbqkbnr/pppppppp/8/8/3PP3/8/PPP2PPP/RNBQKBNR/ b Pe7e5 game 1, 2... e5\n")},
        {"white passes with Z0, the en passant square is cleared",
         "1. e4 d5 2. e5 f5 3. Z0 Nc6 4. exf6",
         {1,
          e4(1) + "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR/ b Pd7d5 game 1, 1... d5\n" +
              "rnbqkbnr/ppp1pppp/8/3p4/4P3/8/PPPP1PPP/RNBQKBNR/ w Pe4e5 game 1, 2. e5\n" +
              "rnbqkbnr/ppp1pppp/8/3pP3/8/8/PPPP1PPP/RNBQKBNR/ b Pf7f5 game 1, 2... f5\n" +
              "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR/ b Nb8c6 game 1, 3... Nc6\n",
          "pgn2pos: game 1, line 1: illegal move \"exf6\" at 4.\n"}},
        {"both pass", "1. e4 -- -- e5",
         ok(e4(1) + "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR/ b Pe7e5 game 1, 2... e5\n")},
        {"inside a variation, skipped", "1. e4 (1. -- d5) e5", ok(e4_e5(1))},
    };
    for (const run_case& c : cases) check_case(c);
}

// --fen: the position as a whole FEN, the move in UCI, the SAN and the
// game number. The clocks, the castling rights and the en passant square
// as they stand.
TEST(Pgn2posFen, LinesOfFenUciSanAndGame) {
    // Each line shows the position before its move. Four knight moves bring the halfmove clock to
    // 4, which the line of e4 still shows; the next line shows 0. Rxa8 costs White the Q right, as
    // the rook left a1, and Black the q right, so KQkq becomes Kk. With the black king on a4 and a
    // white rook on h4, exd3 would take both pawns off that rank and leave the king in check, so
    // the en passant field is a dash.
    const std::vector<run_case> cases = {
        {"the clock across pawn moves", "1. Nf3 Nf6 2. Ng1 Ng8 3. e4 e5",
         ok("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1\tg1f3\tNf3\t1\n"
            "rnbqkbnr/pppppppp/8/8/8/5N2/PPPPPPPP/RNBQKB1R b KQkq - 1 1\tg8f6\tNf6\t1\n"
            "rnbqkb1r/pppppppp/5n2/8/8/5N2/PPPPPPPP/RNBQKB1R w KQkq - 2 2\tf3g1\tNg1\t1\n"
            "rnbqkb1r/pppppppp/5n2/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 3 2\tf6g8\tNg8\t1\n"
            "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 4 3\te2e4\te4\t1\n"
            "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 3\te7e5\te5\t1\n")},
        {"the clock across a capture, the rights of a rook that moved",
         "[FEN \"4k3/8/8/8/8/8/r7/R3K2R w KQ - 7 40\"]\n40. Rxa2 Kd7 41. Rb2",
         ok("4k3/8/8/8/8/8/r7/R3K2R w KQ - 7 40\ta1a2\tRxa2\t1\n"
            "4k3/8/8/8/8/8/R7/4K2R b K - 0 40\te8d7\tKd7\t1\n"
            "8/3k4/8/8/8/8/R7/4K2R w K - 1 41\ta2b2\tRb2\t1\n")},
        {"rights lost by a rook's capture and king moves; castling as the king's move",
         "[FEN \"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1\"]\n1. Rxa8+ Ke7 2. Kf1 *\n"
         "[FEN \"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1\"]\n1... Rh7 2. O-O-O",
         ok("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1\ta1a8\tRxa8+\t1\n"
            "R3k2r/8/8/8/8/8/8/4K2R b Kk - 0 1\te8e7\tKe7\t1\n"
            "R6r/4k3/8/8/8/8/8/4K2R w K - 1 2\te1f1\tKf1\t1\n"
            "r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1\th8h7\tRh7\t2\n"
            "r3k3/7r/8/8/8/8/8/R3K2R w KQq - 1 2\te1c1\tO-O-O\t2\n")},
        {"an en passant square where the capture is legal", "[FEN \"4k3/8/8/8/4p3/8/3P4/4K3 w - - 0 1\"]\n1. d4 exd3",
         ok("4k3/8/8/8/4p3/8/3P4/4K3 w - - 0 1\td2d4\td4\t1\n"
            "4k3/8/8/8/3Pp3/8/8/4K3 b - d3 0 1\te4d3\texd3\t1\n")},
        {
            "none where the capture would leave the king in check, nor where no pawn takes",
            "[FEN \"8/8/8/8/k3p2R/8/3P4/4K3 w - - 0 1\"]\n1. d4 Kb5 2. Ke2",
            ok("8/8/8/8/k3p2R/8/3P4/4K3 w - - 0 1\td2d4\td4\t1\n"
               "8/8/8/8/k2Pp2R/8/8/4K3 b - - 0 1\ta4b5\tKb5\t1\n"
               "8/8/8/1k6/3Pp2R/8/8/4K3 w - - 1 2\te1e2\tKe2\t1\n"),
        },
        {"move numbers across 10,000", "[FEN \"4k3/8/8/8/8/8/8/4K3 w - - 0 9999\"]\n\n9999. Kd2 Kd7 10000. Ke3",
         ok("4k3/8/8/8/8/8/8/4K3 w - - 0 9999\te1d2\tKd2\t1\n"
            "4k3/8/8/8/8/8/3K4/8 b - - 1 9999\te8d7\tKd7\t1\n"
            "8/3k4/8/8/8/8/3K4/8 w - - 2 10000\td2e3\tKe3\t1\n")},
        {"a promotion in lowercase", "[FEN \"4k3/P7/8/8/8/8/8/4K3 w - - 0 1\"]\n1. a8=Q+",
         ok("4k3/P7/8/8/8/8/8/4K3 w - - 0 1\ta7a8q\ta8=Q+\t1\n")},
        {"a pass", "1. e4 -- 2. d4",
         ok("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1\te2e4\te4\t1\n"
            "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 1 2\td2d4\td4\t1\n")},
        {"a game cut short",
         "1. e4 e5 *\n1. Ke2",
         {1,
          "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1\te2e4\te4\t1\n"
          "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1\te7e5\te5\t1\n",
          "pgn2pos: game 2, line 2: illegal move \"Ke2\" at 1.\n"}},
    };
    for (const run_case& c : cases) {
        SCOPED_TRACE(c.name);
        const filter_result whole = run_filter(run_fen, c.input);
        EXPECT_EQ(whole, c.expected);
        for (std::size_t piece : {1, 2, 3, 7}) {
            EXPECT_EQ(run_filter(run_fen, chunked_input{c.input, piece}), whole) << "in pieces of " << piece;
        }
        EXPECT_EQ(pgn2pos_check::check_fen_lines(whole.out, run_filter(run_all_moves, c.input).out), "");
    }
    // Takes two cases by index, the clock case and the legal en passant capture, so a case put in
    // before the fourth changes this input. Neither text has a result, so a * is added to end each
    // game. The lone * at the end is game 3, whose line has 0000 for the move and an empty SAN
    // between two tabs.
    const filter_result first = run_filter(run_fen_first, cases[0].input + " *\n" + cases[3].input + " *\n*\n");
    EXPECT_EQ(first, ok("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1\tg1f3\tNf3\t1\n"
                        "4k3/8/8/8/4p3/8/3P4/4K3 w - - 0 1\td2d4\td4\t2\n"
                        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1\t0000\t\t3\n"));
}

// A run with `opts` over `input` handed over in pieces of `piece` bytes.
filter_result run_with(pgn2pos::options opts, std::string_view input, std::size_t piece = std::string_view::npos) {
    // The three buffers are locals whose addresses go into the source and the sinks, so they must
    // outlive the call to run; the outputs are moved out only after it has returned. This function
    // takes the place of run_filter where the options vary from case to case.
    chunked_input in{input, piece};
    string_output out, err;
    const int status = pgn2pos::run({testing_support::read_chunked, &in}, {testing_support::write_string, &out},
                                    {testing_support::write_string, &err}, opts);
    return {status, std::move(out.bytes), std::move(err.bytes)};
}

TEST(Pgn2posTags, ColumnsOfTheGamesTags) {
    const std::string start = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1\te2e4\te4\t";
    const std::string after_e4 = "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1\te7e5\te5\t";
    // Game 1 has no Result tag, and its column stays empty although its moves end in 1-0: the
    // columns come from tags, not from the movetext. Game 2 has neither Site nor Event, and
    // nothing of game 1 may carry over into those columns. The tab inside the Event value has to
    // come out as a space, or it would begin a column of its own.
    const std::string games =
        "[Site \"https://example.org/a1\"]\n[WhiteElo \"2100\"]\n[Event \"said \\\"hi\\\"\\\\ \tthen\"]\n\n"
        "1. e4 e5 1-0\n\n"
        "[whiteelo \"1900\"]\n[Result \"0-1\"]\n1. e4 0-1\n";
    struct tags_case {
        const char* name;
        pgn2pos::options opts;
        std::string input;
        filter_result expected;
    };
    // The header is written once, even over empty input; without a tag list it has the four fixed
    // columns. A Site value of 300 bytes is cut to 255 with no message, while a FEN tag of that
    // length is a fault.
    const std::vector<tags_case> cases = {
        {"a missing tag empty, names in any case, escapes undone, a tab a space",
         {.fen = true, .tags = "Site,WhiteElo,Event,Result"},
         games,
         ok(start + "1\thttps://example.org/a1\t2100\tsaid \"hi\"\\  then\t\n" + after_e4 +
            "1\thttps://example.org/a1\t2100\tsaid \"hi\"\\  then\t\n" + start + "2\t\t1900\t\t0-1\n")},
        {"a name twice, two columns; the header",
         {.fen = true, .header = true, .tags = "Result,Result"},
         games,
         ok("fen\tuci\tsan\tgame\tResult\tResult\n" + start + "1\t\t\n" + after_e4 + "1\t\t\n" + start +
            "2\t0-1\t0-1\n")},
        {"the header alone", {.fen = true, .header = true}, "1. e4 *", ok("fen\tuci\tsan\tgame\n" + start + "1\n")},
        {"the header over no games",
         {.fen = true, .header = true, .tags = "Site"},
         "",
         ok("fen\tuci\tsan\tgame\tSite\n")},
        {"--first",
         {.first_only = true, .fen = true, .tags = "WhiteElo"},
         games,
         ok(start + "1\t2100\n" + start + "2\t1900\n")},
        {"a value of the most the reader keeps, a game cut short",
         {.fen = true, .tags = "Site"},
         "[Site \"" + std::string(300, 's') + "\"]\n1. e4 e5 *\n[Site \"x\"]\n1. Ke2 *\n",
         {1, start + "1\t" + std::string(255, 's') + "\n" + after_e4 + "1\t" + std::string(255, 's') + "\n",
          "pgn2pos: game 2, line 4: illegal move \"Ke2\" at 1.\n"}},
    };
    for (const tags_case& c : cases) {
        SCOPED_TRACE(c.name);
        const filter_result whole = run_with(c.opts, c.input);
        EXPECT_EQ(whole, c.expected);
        EXPECT_EQ(run_with(c.opts, c.input, 3), whole) << "in pieces of 3";
        // Three threads must give the bytes of one, so the header may come only once and the tag
        // values must stay with their own games when the input is split.
        pgn2pos::options jobs = c.opts;
        jobs.jobs = 3;
        EXPECT_EQ(run_with(jobs, c.input), whole) << "with 3 jobs";
    }
}

// The limits are tried from both sides. A name may have 32 characters and not 33; a list may have
// 64 names and not 65, and a name may come twice. An empty name is refused at the start, in the
// middle and at the end.
TEST(Pgn2posTags, ListsTaken) {
    for (const char* list :
         {"Site", "Site,WhiteElo,BlackElo,Result,TimeControl", "a_1,A_1", "abcdefghijklmnopqrstuvwxyz012345"}) {
        EXPECT_TRUE(pgn2pos::tag_list_ok(list)) << list;
    }
    std::string many = "T";
    for (int i = 1; i < 64; ++i) many += ",T";
    EXPECT_TRUE(pgn2pos::tag_list_ok(many));
    for (const std::string& list :
         std::vector<std::string>{"", ",", "Site,", ",Site", "Site,,Result", "Si te", "Site\t", "Sité",
                                  "abcdefghijklmnopqrstuvwxyz0123456", many + ",T"}) {
        EXPECT_FALSE(pgn2pos::tag_list_ok(list)) << list;
    }
}

// --first leaves out records, not checks: in the second input game 1 still breaks off at 2. Nf6
// with status 1 after its one record. In the first input the FEN of game 2 gives Black the move,
// so its first record is 1... e5.
TEST(Pgn2posFirst, OnlyEachGamesFirstMove) {
    const std::vector<run_case> cases = {
        {"games", "1. e4 e5 2. Nf3 *\n[FEN \"" + after_e4_fen + "\"]\n1... e5 2. Nf3 *\n1. e4",
         ok(e4(1) + "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR/ b Pe7e5 game 2, 1... e5\n" + e4(3))},
        {"later moves still checked",
         "1. e4 e5 2. Nf6 *\n1. e4",
         {1, e4(1) + e4(2), "pgn2pos: game 1, line 1: illegal move \"Nf6\" at 2.\n"}},
    };
    for (const run_case& c : cases) check_case(c, run_first_moves);
}

TEST(Pgn2posFailures, ReadAndWriteErrorsEndTheRunWithStatus2) {
    // Each game takes 11 bytes, so a read that fails at byte 13 leaves just the "1." of the second
    // game, and the records written are those of game 1.
    const std::string input = "1. e4 e5 *\n1. e4 e5 *\n1. e4 e5 *\n";
    // The read fails inside the second game's first move: the first game's
    // records are written, the broken-off move is not read as a move.
    const filter_result read_failed = run_filter(run_all_moves, chunked_input{input, 5, 13, EIO});
    EXPECT_EQ(read_failed, (filter_result{2, e4_e5(1), "pgn2pos: read error: Input/output error\n"}));
    const filter_result write_failed = run_filter(run_all_moves, chunked_input{input}, string_output{"", 0});
    EXPECT_EQ(write_failed, (filter_result{2, "", "pgn2pos: write error: No space left on device\n"}));
    // A failed write outranks the games cut short.
    const filter_result both = run_filter(run_all_moves, chunked_input{"1. e4 Nf3"}, string_output{"", 0});
    // By itself the illegal Nf3 would give status 1.
    EXPECT_EQ(both.status, 2);
}

#if defined(PGN_HAS_TOKEN_ENDS_16)
// Sixteen bytes at a time find the bytes that end a token as the rule does:
// every byte value at every place among token bytes, and sixteen alike.
TEST(Pgn2posBytes, TokenEndsSixteenAtATimeAgreeWithTheRule) {
    // The counter is an int, since an unsigned char would wrap from 255 to 0 and the loop would
    // not end.
    for (int c = 0; c < 256; ++c) {
        const auto byte = static_cast<unsigned char>(c);
        const unsigned one = ends_token_expected(byte);
        unsigned char block[16];
        for (int at = 0; at < 16; ++at) {
            std::fill(std::begin(block), std::end(block), 'a');
            block[at] = byte;
            // Bit n of the mask stands for byte n: a blank at place 3 must give 1 << 3, which is
            // 8, and a byte that ends no token gives 0 at every place.
            EXPECT_EQ(pgn2pos::token_ends_16(block), one << at) << "byte " << c << " at " << at;
        }
        std::fill(std::begin(block), std::end(block), byte);
        // With sixteen bytes alike the mask is all or nothing: 1 times 0xffff has the low sixteen
        // bits set, and 0 times it has none.
        EXPECT_EQ(pgn2pos::token_ends_16(block), one * 0xffffu) << "byte " << c;
    }
}
#endif

}  // namespace
