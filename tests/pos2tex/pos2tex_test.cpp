// pos2tex as a whole: input bytes in, document bytes and exit status out.
#include <gtest/gtest.h>

#include <string>

#include "pos2tex/pos2tex.h"
#include "tests/support/run_filter.h"

namespace {

using namespace std::string_literals;
using testing_support::chunked_input;
using testing_support::filter_result;
using testing_support::run_filter;
using testing_support::string_output;

// Stands at the front of the output in each table case, even where the first record is refused or
// there is no record.
const std::string head = "\\documentstyle[twocolumn,chess,a4]{article}\n\\begin{document}\n";
// Ends the output of the status 0 cases. A run that stops at a message or a read error leaves it
// out, so a cut document is not closed as if it were whole.
const std::string tail = "\\end{document}\n";

// The document body of one record.
std::string diagram(const std::string& white, const std::string& black, const std::string& ply) {
    // The lists go in as written, a pawn as a blank and its square ("Ra1, e2"). No line feed
    // follows \vfill, so the next \begin{position} or the closing line continues that line.
    return "\\begin{position}\n\\White(" + white + ")\n\\Black(" + black + ")\n\\end{position}\n\\showboard\n\\ply " +
           ply + "\n\\vfill";
}

// 42 bytes with the line feed, and other cases count on that: substr(0, 41) drops just the line
// feed, and a read that fails at byte 50 is 8 bytes into a second copy.
const std::string example_line = "4k3/4p3/8/8/8/8/4P3/R3K3/ w Pe2e4 comment\n";
const std::string example_diagram = diagram("Ke1,Ra1, e2", "Ke8, e7", "e2e4");
// 16 bytes, ending in the eighth slash that completes a field. Without that slash, the end of the
// input would fall inside the field and pass silently with status 0.
const std::string empty_board = "8/8/8/8/8/8/8/8/";

struct document_case {
    const char* name;
    // Some inputs and outputs hold NUL bytes. Their literals carry the s suffix, which keeps the
    // full length; a plain literal turned into a std::string would stop at the first NUL.
    std::string input;
    std::string output;  // everything after the two opening lines
    int status;
};

// An unknown character is refused as soon as it is met, but the squares are counted at the eighth
// slash: 8/8/8/8/8/8/8/88 has 72 squares and seven slashes and still ends with status 0. The
// number after line= depends on the message: in the second record an unknown character gives
// line=1, a wrong count line=2. Where a NUL square stops a record, the part of the diagram already
// put out stays before the message.
const document_case document_cases[] = {
    {"empty input", "", tail, 0},
    {"blanks only", " \t\n\v\f\r\n", tail, 0},
    {"worked example", example_line, example_diagram + tail, 0},
    {"two records follow on the vfill line", example_line + example_line, example_diagram + example_diagram + tail, 0},
    {"last record without a line feed", "4k3/4p3/8/8/8/8/4P3/R3K3/ w Pe2e4", example_diagram + tail, 0},
    {"side character does not matter", "4k3/4p3/8/8/8/8/4P3/R3K3/ b Pe2e4\n", example_diagram + tail, 0},
    {"field over eight lines, side and move on later lines",
     "4k3/\n4p3/\n8/\n8/\n 8/\t8/\r\n4P\n3/R3K3\n/\n\nw\n\n  Pe2e4\n", example_diagram + tail, 0},
    {"side character glued to the field and the token", "4k3/4p3/8/8/8/8/4P3/R3K3/wPe2e4\n", example_diagram + tail, 0},
    {"the word white: side w, token hite", "4k3/4p3/8/8/8/8/4P3/R3K3/ white\n",
     diagram("Ke1,Ra1, e2", "Ke8, e7", "ite\0"s) + tail, 0},
    {"starting position lists kings, queens, rooks, bishops, knights, pawns",
     "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR/ w Pe2e4\n",
     diagram("Ke1,Qd1,Ra1,Rh1,Bc1,Bf1,Nb1,Ng1, a2, b2, c2, d2, e2, f2, g2, h2",
             "Ke8,Qd8,Ra8,Rh8,Bc8,Bf8,Nb8,Ng8, a7, b7, c7, d7, e7, f7, g7, h7", "e2e4") +
         tail,
     0},
    {"s o S O are rooks and pawns", "s6S/o6O/8/8/8/8/8/8/ w Pa1a2\n", diagram("Rh8, h7", "Ra8, a7", "a1a2") + tail, 0},
    {"rooks on h1 and a1 in board order", "8/8/8/8/8/8/8/R6R/ w Ra1a2\n", diagram("Ra1,Rh1", "", "a1a2") + tail, 0},
    {"64 empty squares: both lists empty", empty_board + " w Pe2e4\n", diagram("", "", "e2e4") + tail, 0},
    {"unequal ranks that total 64", "44p/7/8/8/8/8/8/8/ w Pa7a6\n", diagram("", " a7", "a7a6") + tail, 0},
    {"a zero adds nothing", "08/8/80/8/8/08/8/8/ w Pa1a2\n", diagram("", "", "a1a2") + tail, 0},
    {"capture token takes the to-square after the x", empty_board + " w Bb5xNc6\n", diagram("", "", "b5c6") + tail, 0},
    {"capital X is no capture", empty_board + " w Pe2Xe4\n", diagram("", "", "e2Xe") + tail, 0},
    {"long token: only positions 1 to 6 count", empty_board + " w Pe2xPe4+!?annotation\n",
     diagram("", "", "e2e4") + tail, 0},
    {"bare token: the first missing position is NUL", empty_board + " w e2e4\n", diagram("", "", "2e4\0"s) + tail, 0},
    {"short token: every missing position is NUL", empty_board + " w e2\n", diagram("", "", "2\0\0\0"s) + tail, 0},
    {"short capture token", empty_board + " w Pe2x\n", diagram("", "", "e2\0\0"s) + tail, 0},
    {"the rest of the line is never data", empty_board + " w Pe2e4 8/8/8/8/8/8/8/9/ w x\n",
     diagram("", "", "e2e4") + tail, 0},
    {"lines ended by a carriage return alone", example_line.substr(0, 41) + "\r" + example_line, example_diagram + tail,
     0},
    {"input ends inside a field after a record", example_line + "8/8/8/8/pppp", example_diagram + tail, 0},
    {"input ends inside a field of too many squares", "8/8/8/8/8/8/8/88", tail, 0},

    {"unknown character in the first record", "9/8/8/8/8/8/8/8/ w Pe2e4\n", "line=0 unknown char: 9\n", 1},
    {"unknown character reported before the input ends", example_line + "8/8/x",
     example_diagram + "line=1 unknown char: x\n", 1},
    {"a byte above 0x7f is written as it is", "8/\xe9", "line=0 unknown char: \xe9\n", 1},
    {"65 squares", "8/8/8/8/8/8/8/81/ w Pe2e4\n", "line=1 i != 64\n", 1},
    {"63 squares", "8/8/8/8/8/8/8/7/ w Pe2e4\n", "line=1 i != 64\n", 1},
    {"wrong count comes before the missing side", example_line + "8/8/8/8/8/8/8/8p/",
     example_diagram + "line=2 i != 64\n", 1},
    {"a field far past 64 squares still fails", std::string(100000, '8') + "///////p/ w a\n", "line=1 i != 64\n", 1},
    {"input ends right after the field", empty_board, "line=1 colour not found", 1},
    {"input ends after blanks after the field", example_line + empty_board + " \n\t ",
     example_diagram + "line=2 colour not found", 1},
    {"input ends after the side character", empty_board + " w", "line=1 move not found", 1},
    {"input ends after blanks after the side character", empty_board + "w \n ", "line=1 move not found", 1},
    {"a NUL square has no entry", "8/8/8/8/8/8/8/7\0/ w Pa1a2\n"s, "\\begin{position}\n\\White(line=1 n=1 m=0\n", 1},
    {"a NUL square leaves a comma after the last White entry", "8/8/8/8/8/8/8/K6\0/ w Pa1a2\n"s,
     "\\begin{position}\n\\White(Ka1,line=1 n=2 m=1\n", 1},
    {"a NUL square in the second record",
     example_line + "\0"
                    "7/8/8/8/8/8/8/k6K/ b Ka1a2\n"s,
     example_diagram + "\\begin{position}\n\\White(Kh1,line=2 n=2 m=1\n", 1},
};

TEST(Pos2tex, DocumentForEachInput) {
    for (const document_case& c : document_cases) {
        SCOPED_TRACE(c.name);
        // The error stream stays empty even with status 1: messages about the input are part of
        // the output, after whatever diagrams came before.
        const filter_result expected{c.status, head + c.output, ""};
        EXPECT_EQ(run_filter(pos2tex::run, c.input), expected);
        // The same bytes handed over one and three at a time.
        EXPECT_EQ(run_filter(pos2tex::run, chunked_input{c.input, 1}), expected);
        // Three bytes at a time cut example_line at byte 30, between Pe and 2e4, so a token has to
        // survive a split between two reads.
        EXPECT_EQ(run_filter(pos2tex::run, chunked_input{c.input, 3}), expected);
    }
}

// An input that ends inside a field is a normal end with status 0, so a read error taken for the
// end would pass as a complete document.
TEST(Pos2tex, FailedReadIsNotTheEndOfTheInput) {
    // The failure comes in the middle of the second record.
    const std::string input = example_line + example_line;
    const filter_result result = run_filter(pos2tex::run, chunked_input{input, 8, 50, EISDIR});
    EXPECT_EQ(result, (filter_result{2, head + example_diagram, "pos2tex: read error: Is a directory\n"}));

    // Right after a complete field, where end of input would be a message.
    const filter_result after_field = run_filter(pos2tex::run, chunked_input{empty_board, 64, 16, EIO});
    // The output has no "line=1 colour not found", which is what the same 16 bytes give when the
    // input really ends there.
    EXPECT_EQ(after_field, (filter_result{2, head, "pos2tex: read error: Input/output error\n"}));
}

// The input "9" by itself gives status 1 and a message in the output. Here that message cannot be
// written either, so the write error decides and the status is 2.
TEST(Pos2tex, FailedWriteIsReported) {
    // Nothing can be written: the final flush fails.
    EXPECT_EQ(run_filter(pos2tex::run, chunked_input{example_line}, string_output{"", 0}),
              (filter_result{2, "", "pos2tex: write error: No space left on device\n"}));
    // Also on the path that ends with a message.
    EXPECT_EQ(run_filter(pos2tex::run, chunked_input{"9"}, string_output{"", 0, EPIPE}),
              (filter_result{2, "", "pos2tex: write error: Broken pipe\n"}));
}

TEST(Pos2tex, WriteFailureStopsReadingEarly) {
    // A long list into a full disk: the loop stops once a block fails,
    // without reading the whole input.
    std::string input;
    // 20000 records of 42 bytes are 840000 bytes of input. A diagram takes 95 bytes, so the output
    // limit of 100000 is reached after about 1050 records, some 44000 bytes into the input.
    for (int i = 0; i < 20000; ++i) input += example_line;
    chunked_input source{input};
    string_output out{"", 100000};
    string_output err;
    const int status = pos2tex::run({testing_support::read_chunked, &source}, {testing_support::write_string, &out},
                                    {testing_support::write_string, &err});
    EXPECT_EQ(status, 2);
    EXPECT_EQ(err.bytes, "pos2tex: write error: No space left on device\n");
    // What is left in source is the unread input. Half is a loose bound that leaves room for
    // reading ahead.
    EXPECT_GT(source.bytes.size(), input.size() / 2);
}

}  // namespace
