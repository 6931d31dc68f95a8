// The comments of a record: a game's move and a line of moves, written and
// read back over one table, and the texts the readers refuse.
#include "record/comment.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace {

using record::black;
using record::line_step;
using record::numbered_move;
using record::side;
using record::white;

// One number in two forms: the writer is given the value, the reader hands back the digits as they
// stand in the text.
struct move_case {
    std::uint64_t number;
    std::string_view digits;
    side mover;
    std::string_view san;
};

std::string game_move_text(std::uint64_t game, const move_case& m) {
    // Beside the two numbers and the SAN there are at most 11 bytes of fixed text: "game ", ", "
    // and "... ". The 16 covers them.
    unsigned char bytes[2 * record::max_number_digits + 16 + record::max_san];
    const unsigned char* end = record::put_game_move(bytes, game, m.number, m.mover, m.san);
    return std::string(reinterpret_cast<const char*>(bytes), end - bytes);
}

TEST(RecordComment, GameMoveBothWays) {
    const struct {
        std::uint64_t game;
        std::string_view game_digits;
        move_case move;
        std::string_view text;
    } cases[] = {
        {1, "1", {1, "1", white, "e4"}, "game 1, 1. e4"},
        {1, "1", {1, "1", black, "e5"}, "game 1, 1... e5"},
        {12, "12", {30, "30", white, "Qxh7#"}, "game 12, 30. Qxh7#"},
        {7, "7", {41, "41", black, "exd1=Q+"}, "game 7, 41... exd1=Q+"},
        {3, "3", {9, "9", white, "O-O-O+"}, "game 3, 9. O-O-O+"},
        {3, "3", {10, "10", black, "Nbxd7"}, "game 3, 10... Nbxd7"},
        {99999, "99999", {99999, "99999", white, "R1a3"}, "game 99999, 99999. R1a3"},
        {100000, "100000", {100000, "100000", black, "gxh8=N#"}, "game 100000, 100000... gxh8=N#"},
        {UINT64_MAX,
         "18446744073709551615",
         {4294967295, "4294967295", white, "a8=R"},
         "game 18446744073709551615, 4294967295. a8=R"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(game_move_text(c.game, c.move), c.text);
        record::game_move read;
        ASSERT_TRUE(record::read_game_move(c.text, read)) << c.text;
        EXPECT_EQ(read.game, c.game_digits);
        // What follows the comma and its blank: "game 12, 30. Qxh7#" has "30. Qxh7#" here.
        EXPECT_EQ(read.text, c.text.substr(c.text.find(", ") + 2));
        EXPECT_EQ(read.move.number, c.move.digits);
        EXPECT_EQ(read.move.mover, c.move.mover);
        EXPECT_EQ(read.move.san, c.move.san);
    }
}

TEST(RecordComment, GameMoveRefused) {
    // The form is strict: one blank after the comma, one dot or three after the move number, one
    // blank, the move and nothing more. A number of 20 digits is read, as UINT64_MAX shows above,
    // and one of 21 is refused.
    const std::string_view refused[] = {
        "",
        "game 1, 1.",
        "game 1, 1. ",
        "Game 1, 1. e4",
        "game 1 1. e4",
        "game , 1. e4",
        "game one, 1. e4",
        "game 1,1. e4",
        "game 1, . e4",
        "game 1, 1.e4",
        "game 1, 1.. e4",
        "game 1, 1.  e4",
        "game 1, 1. e4 ",
        "game 1, 1. e4 e5",
        "game 1, 1. Qh7!",
        "game 1, 1. e9",
        "game 1, 1. e4\t",
        "game 1, x1. e4",
        "game 1, 1. abcdefghabc",             // a SAN of 11 bytes
        "game 123456789012345678901, 1. e4",  // 21 digits
        "game 1, 123456789012345678901. e4",
    };
    for (const std::string_view text : refused) {
        record::game_move read;
        EXPECT_FALSE(record::read_game_move(text, read)) << text;
    }
}

std::string line_text(const std::vector<move_case>& moves) {
    std::string text;
    for (const move_case& m : moves) {
        // Beside the number and the SAN, a move needs at most 5 bytes: the blank before it and
        // "... ".
        unsigned char bytes[record::max_number_digits + 5 + record::max_san];
        // text.empty() marks the first move of the line. It has no blank before it, and if it is
        // Black's it carries its number, as in "20... Qxf2+"; a later move of Black's is bare.
        const unsigned char* end = record::put_line_move(bytes, m.number, m.mover, m.san, text.empty());
        text.append(reinterpret_cast<const char*>(bytes), end - bytes);
    }
    return text;
}

// The moves of a line, or none where a step is bad.
std::vector<numbered_move> read_line(std::string_view text) {
    std::vector<numbered_move> moves;
    // Kept from call to call: it holds the move before, from which a bare move of Black's gets its
    // number and White's next number is checked. Empty, it stands for no move before, so a first
    // move without a number is bad.
    numbered_move move{};
    for (;;) {
        // Takes the move off the front of text; without that the loop would not end.
        switch (record::read_line_move(text, move)) {
            case line_step::move: moves.push_back(move); break;
            case line_step::end: return moves;
            // Drops the moves already read, so an empty result means a refusal. An empty text
            // would give the same, and no test passes one.
            case line_step::bad: return {};
        }
    }
}

TEST(RecordComment, LineOfMovesBothWays) {
    const struct {
        std::vector<move_case> moves;
        std::string_view text;
    } cases[] = {
        {{{20, "20", black, "Qxf2+"}, {21, "21", white, "Kh1"}, {21, "21", black, "Qf1#"}}, "20... Qxf2+ 21. Kh1 Qf1#"},
        {{{1, "1", white, "e4"}}, "1. e4"},
        {{{9, "9", white, "b4"}, {9, "9", black, "c5"}, {10, "10", white, "bxc5"}}, "9. b4 c5 10. bxc5"},
        {{{99999, "99999", black, "a1=Q"}, {100000, "100000", white, "O-O"}, {100000, "100000", black, "Rxa1#"}},
         "99999... a1=Q 100000. O-O Rxa1#"},
        {{{129, "129", black, "Kd7"}, {130, "130", white, "Nd4"}}, "129... Kd7 130. Nd4"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(line_text(c.moves), c.text);
        const std::vector<numbered_move> read = read_line(c.text);
        ASSERT_EQ(read.size(), c.moves.size()) << c.text;
        for (std::size_t i = 0; i < read.size(); ++i) {
            EXPECT_EQ(read[i].number, c.moves[i].digits) << c.text << " " << i;
            EXPECT_EQ(read[i].mover, c.moves[i].mover) << c.text << " " << i;
            EXPECT_EQ(read[i].san, c.moves[i].san) << c.text << " " << i;
        }
    }
}

TEST(RecordComment, LineOfMovesRefused) {
    // After Black's move comes the next number, digit for digit: 9 wants 10 and 99 wants 100, so
    // 1, 1000 and 00 are refused, as is 22 after 20. Blanks are single and stand between moves,
    // not at the ends.
    const std::string_view refused[] = {
        "Kh1",                 // the first move without its number
        "21. Kh1 21... Qf1#",  // Black's after White's with a number
        "21. Kh1 Qf1# Ke2",    // White's without one
        "20... Qxf2+ 22. Kh1",
        "20... Qxf2+ 21... Kh1",
        "9... a5 1. b4",
        "99... a5 1000. b4",
        "99... a5 00. b4",
        "21. Kh1  Qf1#",
        "21. Kh1 Qf1# ",
        " 21. Kh1",
    };
    for (const std::string_view text : refused) EXPECT_TRUE(read_line(text).empty()) << text;
}

}  // namespace
