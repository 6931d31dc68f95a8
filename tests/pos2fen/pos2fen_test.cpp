// pos2fen as a whole: input bytes in, lines and exit status out.
#include <gtest/gtest.h>

#include <string>

#include "pos2fen/pos2fen.h"
#include "tests/support/run_filter.h"

namespace {

using namespace std::string_literals;
using testing_support::chunked_input;
using testing_support::filter_result;
using testing_support::run_filter;
using testing_support::string_output;

// The input closes all eight ranks with a slash; the output drops the last one, adds "? -" after
// the side, and puts the move on a line of its own without its piece letter.
const std::string example_line = "4k3/4p3/8/8/8/8/4P3/R3K3/ w Pe2e4 comment\n";
const std::string example_lines = "4k3/4p3/8/8/8/8/4P3/R3K3 w ? -\ne2e4\n";
const std::string empty_board = "8/8/8/8/8/8/8/8/";
const std::string empty_line = "8/8/8/8/8/8/8/8 w ? -\n";

struct lines_case {
    const char* name;
    // Input and output are std::string because some hold NUL bytes; those literals need the s
    // suffix, or they would end at the first NUL.
    std::string input;
    std::string output;
    int status;
};

// The move is taken by position: characters 1 and 2 of the token, counting from 0, then 3 and 4,
// or 5 and 6 when character 3 is a small x. So Bb5xNc6 gives b5c6, Pe2Xe4 gives e2Xe, and e2e4
// loses its first e and ends in a NUL. After the token all is skipped up to a line feed, which is
// why a record after a lone carriage return vanishes.
const lines_case lines_cases[] = {
    {"empty input", "", "", 0},
    {"blanks only", " \t\n\v\f\r\n", "", 0},
    {"worked example", example_line, example_lines, 0},
    {"two records", example_line + example_line, example_lines + example_lines, 0},
    {"last record without a line feed", "4k3/4p3/8/8/8/8/4P3/R3K3/ w Pe2e4", example_lines, 0},
    {"field over several lines comes out in one run", "4k3/\n4p3/ 8/\t8/\r\n8/8/4P\n3/R3K3\n/\n\nw\n  Pe2e4\n",
     example_lines, 0},
    {"side character glued to the field and the token", "4k3/4p3/8/8/8/8/4P3/R3K3/wPe2e4", example_lines, 0},
    {"characters pos2tex rejects are copied", "9/xyz/\xe9/0/\0/8/8/8/ b Pe2e4\n"s,
     "9/xyz/\xe9/0/\0/8/8/8 b ? -\ne2e4\n"s, 0},
    {"the side character is not checked", empty_board + "\x01 Pe2e4\n", "8/8/8/8/8/8/8/8 \x01 ? -\ne2e4\n", 0},
    {"capture token", empty_board + " w Bb5xNc6\n", empty_line + "b5c6\n", 0},
    {"capital X is no capture", empty_board + " w Pe2Xe4\n", empty_line + "e2Xe\n", 0},
    {"bare token: one NUL byte", empty_board + " w e2e4\n", empty_line + "2e4\0\n"s, 0},
    {"short token: every missing position is NUL", empty_board + " w e2\n", empty_line + "2\0\0\0\n"s, 0},
    {"the rest of the line is never data", empty_board + " w Pe2e4 8/8/8/8/8/8/8/8/ b x\n", empty_line + "e2e4\n", 0},
    {"lines ended by a carriage return alone", empty_board + " w Pe2e4\r" + example_line, empty_line + "e2e4\n", 0},
    {"input ends inside a field", example_line + "8/8/8/ 8/pp", example_lines + "8/8/8/8/pp", 0},

    {"input ends right after the field", empty_board, "8/8/8/8/8/8/8/8line=1 colour not found", 1},
    {"input ends after the side character", empty_board + " w", "8/8/8/8/8/8/8/8line=1 move not found", 1},
    {"input ends after blanks, in the second record", example_line + empty_board + " w \n",
     example_lines + "8/8/8/8/8/8/8/8line=2 move not found", 1},
};

TEST(Pos2fen, LinesForEachInput) {
    for (const lines_case& c : lines_cases) {
        SCOPED_TRACE(c.name);
        // The error text is empty even for status 1: "colour not found" and "move not found" go to
        // the output, right behind the field already written.
        const filter_result expected{c.status, c.output, ""};
        EXPECT_EQ(run_filter(pos2fen::run, c.input), expected);
        EXPECT_EQ(run_filter(pos2fen::run, chunked_input{c.input, 1}), expected);
        EXPECT_EQ(run_filter(pos2fen::run, chunked_input{c.input, 3}), expected);
    }
}

TEST(Pos2fen, FailedReadIsNotTheEndOfTheInput) {
    // The first record is 42 bytes long, so failing after 50 leaves 8 bytes of the second,
    // "4k3/4p3/", already copied. A plain end of input at that point would give status 0.
    const filter_result result = run_filter(pos2fen::run, chunked_input{example_line + example_line, 8, 50, EISDIR});
    EXPECT_EQ(result, (filter_result{2, example_lines + "4k3/4p3/", "pos2fen: read error: Is a directory\n"}));
}

TEST(Pos2fen, FailedWriteIsReported) {
    // A limit of 0 makes the very first write fail, so no output is kept.
    EXPECT_EQ(run_filter(pos2fen::run, chunked_input{example_line}, string_output{"", 0}),
              (filter_result{2, "", "pos2fen: write error: No space left on device\n"}));
}

TEST(Pos2fen, WriteFailureStopsInsideABoardField) {
    // A board field that goes on and on into a full disk: its characters
    // are written as they come, so the loop stops once a block fails and
    // does not read the rest of the field.
    const std::string input(4 << 20, '0');
    // The source is built here, not inside run_filter, so that what is left unread can be measured
    // afterwards.
    testing_support::chunked_input source{input};
    testing_support::string_output out{"", 100000};
    testing_support::string_output err;
    const int status = pos2fen::run({testing_support::read_chunked, &source}, {testing_support::write_string, &out},
                                    {testing_support::write_string, &err});
    EXPECT_EQ(status, 2);
    EXPECT_EQ(err.bytes, "pos2fen: write error: No space left on device\n");
    // Compares with zeros of the same length, so the test does not depend on how many blocks
    // fitted under the limit.
    EXPECT_EQ(out.bytes, std::string(out.bytes.size(), '0'));
    // More than 2 MiB of the 4 MiB must remain unread.
    EXPECT_GT(source.bytes.size(), input.size() / 2);
}

}  // namespace
