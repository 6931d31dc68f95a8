// fen2pos's loop in memory: the good forms of FEN, EPD and puzzle CSV lines,
// the fields mended, every fault with its line on standard error and the
// line skipped, and failed reads and writes. Every case runs with its input
// handed over whole and in pieces of 1, 2, 3 and 7 bytes, which must give
// the same result.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "fen2pos/fen2pos.h"
#include "tests/support/run_filter.h"

namespace {

using testing_support::chunked_input;
using testing_support::filter_result;
using testing_support::run_filter;
using testing_support::string_output;

// A filter_loop takes the three streams alone, so this wrapper and the next supply run's fourth
// argument. Empty options give the default output, one position record for each good line.
int run_records(io::byte_source in, io::byte_sink out, io::byte_sink err) { return fen2pos::run(in, out, err, {}); }
// With normalize set, the output is a six-field FEN line instead of a record. A record has no
// place for castling rights, the en passant square or the halfmove count, so only this form shows
// what reading did to them.
int run_normalize(io::byte_source in, io::byte_sink out, io::byte_sink err) {
    return fen2pos::run(in, out, err, {.normalize = true});
}

// The expected result holds exit status, standard output and standard error, in that order, and
// all three are compared at once.
struct run_case {
    const char* name;
    std::string input;
    filter_result expected;
};

// Only the whole run is compared with the expected result; the runs in pieces are compared with
// the whole run. A wrong answer that is the same in every run is thus reported once, and a failure
// naming a piece size means the result depends on where a read ends.
void check_cases(const std::vector<run_case>& cases, testing_support::filter_loop loop = run_records) {
    for (const run_case& c : cases) {
        SCOPED_TRACE(c.name);
        const filter_result whole = run_filter(loop, c.input);
        EXPECT_EQ(whole, c.expected);
        // One-byte pieces end a read inside every token, CRLF pair and byte order mark; the larger
        // sizes move the boundaries to other places, with several bytes on each side.
        for (std::size_t piece : {1, 2, 3, 7}) {
            EXPECT_EQ(run_filter(loop, chunked_input{c.input, piece}), whole) << "in pieces of " << piece;
        }
    }
}

// Status 0 goes with an empty standard error: a run that skipped nothing says nothing.
filter_result ok(std::string out) { return {0, std::move(out), ""}; }
// Status 1 means at least one line was skipped, yet the records of the good lines are still
// expected in out. Status 2 is left to failed reads and writes.
filter_result bad(std::string out, std::string err) { return {1, std::move(out), std::move(err)}; }

// The board has no closing slash, as usual in FEN. A record ends its eighth rank with one, which
// is why the expected texts append "/ w" to the same string.
const std::string start = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR";
// White to move mates with Ra8, since the pawns on f7, g7 and h7 shut in their own king. The EPD
// cases rely on this when they expect "Ra8#" for a move given as "Ra8".
const std::string back_rank = "6k1/5ppp/8/8/8/8/8/R5K1";

TEST(Fen2posFen, GoodFormsGiveTheNoMoveRecord) {
    // A record without a move carries the token "-0000". Blank lines give neither a record nor a
    // fault, so the status stays 0.
    check_cases({
        {"empty input", "", ok("")},
        {"six fields", start + " w KQkq - 0 1\n", ok(start + "/ w -0000\n")},
        {"four fields, no line feed at the end", back_rank + " b - -", ok(back_rank + "/ b -0000\n")},
        {"two fields", back_rank + " w\n", ok(back_rank + "/ w -0000\n")},
        {"a closing slash, tabs, blanks around, CRLF", "  " + back_rank + "/\tw  -  - 0 1 \r\n",
         ok(back_rank + "/ w -0000\n")},
        {"blank lines and a byte order mark pass", "\xef\xbb\xbf" + back_rank + " w - -\n\n \t\r\n" + start + " w\n",
         ok(back_rank + "/ w -0000\n" + start + "/ w -0000\n")},
    });
}

// What read_fen mends, shown by --normalize: rights without their king and
// rook, an en passant square no pawn can take on, missing counters, move
// number 0.
TEST(Fen2posFen, NormalizeWritesTheCheckedPosition) {
    // In the first case only a1 and h8 still hold rooks, so KQkq shrinks to Qk. In the puzzle case
    // the row's first move is played before the position is written: the quiet a8a2 takes the
    // halfmove count from 3 to 4, and as Black made it, the move number goes from 20 to 21.
    check_cases(
        {
            {"castling rights without their rooks dropped", "4k2r/8/8/8/8/8/8/R3K3 w KQkq - 3 9\n",
             ok("4k2r/8/8/8/8/8/8/R3K3 w Qk - 3 9\n")},
            {"an en passant square without a capture dropped", start + " b KQkq e3 0 1\n",
             ok(start + " b KQkq - 0 1\n")},
            {"an en passant square with a legal capture kept", "4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 2\n",
             ok("4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 2\n")},
            {"four fields get the counters, move 0 is 1", back_rank + " w - -\n" + back_rank + " w - - 0 0\n",
             ok(back_rank + " w - - 0 1\n" + back_rank + " w - - 0 1\n")},
            {"a puzzle's position after the opponent's move",
             "PuzzleId,FEN,Moves\np,r5k1/5ppp/8/8/8/8/5PPP/1R4K1 b - - 3 20,a8a2 b1b8\n",
             ok("6k1/5ppp/8/8/8/8/r4PPP/1R4K1 w - - 4 21\n")},
        },
        run_normalize);
}

TEST(Fen2posFen, FaultsSkipTheLine) {
    // The record of the good second line that the helper below appends. Finding it in the output
    // proves that reading resumed at the right place after the fault.
    const std::string good = back_rank + "/ w -0000\n";
    const auto line = [&](const std::string& text) { return text + "\n" + back_rank + " w\n"; };
    // The last case pins the length limit from below: 23 bytes of board, 10 of other fields and
    // max_line - 34 blanks make max_line - 1, and the line feed brings it to max_line. In quoted
    // text a control byte appears as \x01 and a quote gets a backslash.
    check_cases({
        {"not a FEN", line("hello world"),
         bad(good, "fen2pos: line 1: bad FEN \"hello world\": unknown piece letter\n")},
        {"no kings", line("8/8/8/8/8/8/8/8 w - - 0 1"),
         bad(good, "fen2pos: line 1: bad FEN \"8/8/8/8/8/8/8/8 w - - 0 1\": not exactly one king a side\n")},
        {"a pawn on the last rank", line("P5k1/8/8/8/8/8/8/6K1 w"),
         bad(good, "fen2pos: line 1: bad FEN \"P5k1/8/8/8/8/8/8/6K1 w\": pawn on the first or last rank\n")},
        {"the side not to move in check", line("R5k1/8/8/8/8/8/8/6K1 w"),
         bad(good, "fen2pos: line 1: bad FEN \"R5k1/8/8/8/8/8/8/6K1 w\": side not to move in check\n")},
        {"a bad side", line(back_rank + " x"),
         bad(good, "fen2pos: line 1: bad FEN \"" + back_rank + " x\": side to move not w or b\n")},
        {"a bad castling field", line(back_rank + " w Kx -"),
         bad(good, "fen2pos: line 1: bad FEN \"" + back_rank + " w Kx -\": bad castling field\n")},
        {"a bad en passant field", line(back_rank + " w - e9"),
         bad(good, "fen2pos: line 1: bad FEN \"" + back_rank + " w - e9\": bad en passant field\n")},
        {"a rank too long, bytes quoted", line("9/8/8/8/8/8/8/8\x01\" w"),
         bad(good, "fen2pos: line 1: bad FEN \"9/8/8/8/8/8/8/8\\x01\\\" w\": unknown piece letter\n")},
        {"a line too long, the next one read", line(std::string(fen2pos::max_line + 1, 'x')),
         bad(good, "fen2pos: line 1: line too long\n")},
        {"a line of the longest length read", line(back_rank + " w - - 0 1" + std::string(fen2pos::max_line - 34, ' ')),
         ok(good + good)},
    });
}

TEST(Fen2posEpd, OperationsGiveTheMoveAndTheComment) {
    // The move is written out again from the position, not copied: "exd6e.p." comes back as "exd6"
    // and "Ra8" gains its mate sign. In the en passant token the captured pawn is named on d6, the
    // square moved to, though it stands on d5. Without bm the token is "-0000", and the comment
    // has no answer at its end.
    check_cases({
        {"bm: the first best move, id the comment, the move in SAN as its answer",
         start + " w KQkq - bm e4 d4; id \"start 1\";\n", ok(start + "/ w Pe2e4 start 1: 1. e4\n")},
        {"castling, a capture that promotes, en passant, in SAN of any form",
         "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - bm O-O;\n"
         "1r2k3/P7/8/8/8/8/8/4K3 w - - bm axb8=Q+;\n"
         "4k3/8/8/3pP3/8/8/8/4K3 w - d6 bm exd6e.p.; c0 \"en passant\";\n",
         ok("r3k2r/8/8/8/8/8/8/R3K2R/ w Ke1g1 1. O-O\n"
            "1r2k3/P7/8/8/8/8/8/4K3/ w Pa7xRb8=Q 1. axb8=Q+\n"
            "4k3/8/8/3pP3/8/8/8/4K3/ w Pe5xPd6 en passant: 1. exd6\n")},
        {"the comment: id, c0-c9 in their order, dm, am in SAN as the rules write it",
         back_rank + " w - - dm 1; c9 first; am Ra1a7 Kg1f1; c0 \"back rank\" again; id mate.1\n",
         ok(back_rank + "/ w -0000 mate.1, first, back rank again, mate in 1, avoid Ra7 or Kf1\n")},
        {"other operations ignored, the counters before them",
         back_rank + " w - - 0 30 hmvc 0; fmvn 30; ce +M1; pv Ra8#; bm Ra8#;\n",
         ok(back_rank + "/ w Ra1a8 30. Ra8#\n")},
        {"no final semicolon, a semicolon inside a string", back_rank + " w - - id \"a; b\"; bm Ra8\n",
         ok(back_rank + "/ w Ra1a8 a; b: 1. Ra8#\n")},
    });
}

TEST(Fen2posEpd, FaultsSkipTheLine) {
    const std::string good = back_rank + "/ w -0000\n";
    // The operations follow four fields without counters, so the messages place a move at 1. The
    // ambiguous case spells out its own position with move number 12, and has no good line after
    // it, hence the empty output.
    const auto line = [&](const std::string& ops) { return back_rank + " w - - " + ops + "\n" + back_rank + " w\n"; };
    // Every move of bm is checked, although only the first goes into the record: Rb2 spoils the
    // line even after a good Ra8. A bad operation is quoted from its own start, so the sound "bm
    // Ra8;" before "3x;" is not repeated.
    check_cases({
        {"an illegal best move", line("bm Ra8 Rb2;"), bad(good, "fen2pos: line 1: illegal move \"Rb2\" at 1.\n")},
        {"an unreadable move to avoid", line("am Zz9;"), bad(good, "fen2pos: line 1: unreadable move \"Zz9\" at 1.\n")},
        {"an ambiguous move", "4k3/8/8/8/8/8/4K3/R6R w - - 0 12 bm Rd1;\n",
         bad("", "fen2pos: line 1: ambiguous move \"Rd1\" at 12.\n")},
        {"a string left open", line("id \"open;"), bad(good, "fen2pos: line 1: bad EPD operation \"id \\\"open;\"\n")},
        {"an opcode that is no word", line("bm Ra8; 3x;"), bad(good, "fen2pos: line 1: bad EPD operation \"3x;\"\n")},
        {"dm without a number", line("dm two;"), bad(good, "fen2pos: line 1: bad EPD operation \"dm two;\"\n")},
    });
}

// Comments are bounded as the record's line is: 1023 bytes at most, cut at
// a character's start; a control byte becomes a space.
TEST(Fen2posEpd, CommentsStayOnTheirLineAndWithinTheBound) {
    const std::string euro = "\xe2\x82\xac";  // 3 bytes
    std::string long_id;
    while (long_id.size() < 1100) long_id += euro;  // 1023 = 3 * 341: the cut falls between two
    // The leading byte shifts the characters: 1 + 3 * 340 = 1021, and the next one would end at
    // 1024, past the bound, so it is dropped whole.
    std::string cut_id = "a" + long_id;             // now 1023 splits a character: 1021 bytes kept
    // The literals with control bytes are split because b and c are hex digits and would otherwise
    // be read as part of the escape. Byte 0x7f is expected to pass unchanged.
    check_cases({
        {"a cut between characters", back_rank + " w - - id \"" + long_id + "\";\n",
         ok(back_rank + "/ w -0000 " + long_id.substr(0, 1023) + "\n")},
        {"a cut inside a character", back_rank + " w - - id \"" + cut_id + "\";\n",
         ok(back_rank + "/ w -0000 " + cut_id.substr(0, 1021) + "\n")},
        {"control bytes",
         back_rank + " w - - id \"a\x01"
                     "b\x7f"
                     "c\";\n",
         ok(back_rank + "/ w -0000 a b\x7f"
                        "c\n")},
    });
}

const std::string header = "PuzzleId,FEN,Moves,Rating,RatingDeviation,Popularity,NbPlays,Themes,GameUrl,OpeningTags\n";
// Before 20. Rd7?, Black mates: 20... Qxf2+ 21. Kh1 Qf1#.
const std::string black_mates = "6k1/5ppp/5q2/2b5/8/1Q6/5PPP/3R2K1 w - - 0 20";
// The board already has the rook on d7, since the row's first move belongs to the opponent. The
// record's move is the second one, f6f2, and the comment gives the whole line from there.
const std::string black_mates_record =
    "6k1/3R1ppp/5q2/2b5/8/1Q6/5PPP/6K1/ b Qf6xPf2 puzzle 00sHx, rating 1760: 20... Qxf2+ 21. Kh1 Qf1#\n";
// After 20... Ra2?, White mates: 21. Rb8#.
const std::string white_mates = "r5k1/5ppp/8/8/8/8/5PPP/1R4K1 b - - 3 20";
const std::string white_mates_record = "6k1/5ppp/8/8/8/8/r4PPP/1R4K1/ w Rb1b8 puzzle p2, rating 1500: 21. Rb8#\n";

TEST(Fen2posCsv, RowsGiveThePositionToSolveAndTheWholeSolution) {
    check_cases({
        {"a header alone", header, ok("")},
        {"rows of both sides, CRLF",
         header + "00sHx," + black_mates + ",d1d7 f6f2 g1h1 f2f1,1760,80,95,512,mate short,https://example.org/x,\r\n" +
             "p2," + white_mates + ",a8a2 b1b8,1500,75,90,100,mateIn1,,\r\n",
         ok(black_mates_record + white_mates_record)},
        {"quoted fields, a quote doubled, a comma and a line feed in one, the columns by name",
         "Rating,Moves,PuzzleId,FEN,Themes\n"
         "1500,\"a8a2 b1b8\",\"p\"\"2\",\"" +
             white_mates +
             "\",\"back,\nrank\"\n"
             "1,a8a2 b1b8,\"a\nb\",\"" +
             white_mates + "\",x\n" + "1,a8a2 b1b1,p," + white_mates + ",x\n",
         bad("6k1/5ppp/8/8/8/8/r4PPP/1R4K1/ w Rb1b8 puzzle p\"2, rating 1500: 21. Rb8#\n"
             "6k1/5ppp/8/8/8/8/r4PPP/1R4K1/ w Rb1b8 puzzle a b, rating 1: 21. Rb8#\n",
             "fen2pos: line 6: illegal move \"b1b1\" at 21.\n")},
        {"promotion, castling and a rating missing",
         "PuzzleId,FEN,Moves,Rating\nq,4k3/1P6/8/8/8/8/6p1/R3K3 b Q - 0 40,g2g1n b7b8q e8d7 e1c1,\n",
         ok("4k3/1P6/8/8/8/8/8/R3K1n1/ w Pb7b8=Q puzzle q: 41. b8=Q+ Kd7 42. O-O-O+\n")},
    });
}

TEST(Fen2posCsv, FaultsSkipTheRow) {
    const std::string good = "p2," + white_mates + ",a8a2 b1b8,1500\n";
    const auto rows = [&](const std::string& row) { return "PuzzleId,FEN,Moves,Rating\n" + row + "\n" + good; };
    // A promotion without its letter can be read as UCI but is no legal move, so it gets the other
    // message. An open quote takes in everything up to the end of input, so in that case the good
    // row has to come first.
    check_cases({
        {"too few fields", rows("p1," + white_mates + ",a8a2 b1b8"),
         bad(white_mates_record, "fen2pos: line 2: too few fields\n")},
        {"a bad FEN", rows("p1,8/8 b,a8a2 b1b8,1"),
         bad(white_mates_record, "fen2pos: line 2: bad FEN \"8/8 b\": not eight ranks\n")},
        {"an illegal opponent's move", rows("p1," + white_mates + ",b1b8 a8a2,1"),
         bad(white_mates_record, "fen2pos: line 2: illegal move \"b1b8\" at 20...\n")},
        {"a move in SAN, or a promotion without its letter, is no UCI",
         rows("p1," + white_mates + ",Ra2 b1b8,1\np1,4k3/1P6/8/8/8/8/8/4K3 b - - 0 1,e8d8 b7b8,1"),
         bad(white_mates_record,
             "fen2pos: line 2: unreadable move \"Ra2\" at 20...\n"
             "fen2pos: line 3: illegal move \"b7b8\" at 2.\n")},
        {"no solution", rows("p1," + white_mates + ",a8a2,1"),
         bad(white_mates_record, "fen2pos: line 2: no solution after the opponent's move\n")},
        {"a header without PuzzleId is no header: its lines are read as FEN", "FEN,Moves\n" + back_rank + " w\n",
         bad(back_rank + "/ w -0000\n", "fen2pos: line 1: bad FEN \"FEN,Moves\": unknown piece letter\n")},
        {"a quoted field left open to the end", "PuzzleId,FEN,Moves,Rating\n" + good + "p1,\"" + white_mates + ",a\n",
         bad(white_mates_record, "fen2pos: line 3: quoted field left open\n")},
    });
}

TEST(Fen2posStreams, FailedReadsAndWrites) {
    // The first line is 26 bytes long, so a read that fails after 30 bytes stops inside the
    // second. The finished record is still written, and the fragment yields neither a record nor a
    // message of its own.
    const std::string input = back_rank + " w\n" + back_rank + " b\n";
    EXPECT_EQ(run_filter(run_records, chunked_input{input, 7, 30, EIO}),
              (filter_result{2, back_rank + "/ w -0000\n", "fen2pos: read error: Input/output error\n"}));
    // One record is 33 bytes, more than the 10 allowed, and the output is expected empty rather
    // than cut at 10.
    EXPECT_EQ(run_filter(run_records, chunked_input{input}, string_output{.fail_after = 10}),
              (filter_result{2, "", "fen2pos: write error: No space left on device\n"}));
}

}  // namespace
