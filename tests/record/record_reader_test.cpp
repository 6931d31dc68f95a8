// The record reader on its own: record numbers, token positions and inputs
// far larger than its buffer.
#include <gtest/gtest.h>

#include <string>

#include "record/record_reader.h"
#include "tests/support/run_filter.h"

namespace {

using record::field_result;
using record::move_token;
using record::read_result;
using record::record_reader;

// The reader is handed the address of input, so input must be declared, and thus built, before it,
// and the object must stay in place while the reader is used. The bytes are only viewed: the text
// given has to outlive the object.
struct reader_over {
    explicit reader_over(std::string_view bytes, std::size_t piece = std::string_view::npos)
        : input{bytes, piece}, reader({testing_support::read_chunked, &input}) {}
    testing_support::chunked_input input;
    record_reader reader;
};

move_token token_of(const std::string& text) {
    reader_over r(text);
    move_token token;
    EXPECT_EQ(r.reader.read_move_token(token), read_result::found);
    return token;
}

// Built from the two iterators, the string keeps zero bytes, so a missing square shows as \0 in
// the comparison.
std::string squares_of(const std::string& text) {
    const record::squares s = record::move_squares(token_of(text));
    return std::string(s.begin(), s.end());
}

TEST(MoveSquares, TakenByPosition) {
    using namespace std::string_literals;
    // The bytes at 1 and 2 come first, then those at 3 and 4, or at 5 and 6 when byte 3 is a small
    // x: Bb5xNc6 gives b5 and c6, while the capital in Pe2Xe4 is taken as a square's byte.
    // Positions past the token's end give zero. The s suffix keeps those zeros in the expected
    // strings, which would otherwise end at the first one.
    const struct {
        std::string token, squares;
    } cases[] = {
        {"Pe2e4", "e2e4"},  {"Bb5xNc6", "b5c6"}, {"Pe2Xe4", "e2Xe"},   {"e2e4", "2e4\0"s},   {"e2", "2\0\0\0"s},
        {"P", "\0\0\0\0"s}, {"Pe2x", "e2\0\0"s}, {"Pe2xP", "e2\0\0"s}, {"Ng1f3+!!", "g1f3"}, {"Qd1xQd8#?", "d1d8"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.token);
        EXPECT_EQ(squares_of(c.token), c.squares);
    }
}

TEST(RecordReader, RecordNumberGrowsAtTheEighthSlash) {
    reader_over r("8/8/8/8/8/8/8/8/w e2e4 rest\n1/2/3/");
    std::string seen;
    auto keep = [&](unsigned char c) {
        seen += static_cast<char>(c);
        return true;
    };
    EXPECT_EQ(r.reader.record_number(), 0);
    EXPECT_EQ(r.reader.read_board_field(keep), field_result::complete);
    // The eighth slash ends the field without being handed to keep, so only seven are seen.
    EXPECT_EQ(seen, "8/8/8/8/8/8/8/8");
    EXPECT_EQ(r.reader.record_number(), 1);
    unsigned char side = 0;
    move_token token;
    EXPECT_EQ(r.reader.read_side_char(side), read_result::found);
    EXPECT_EQ(side, 'w');
    EXPECT_EQ(r.reader.read_move_token(token), read_result::found);
    r.reader.skip_line_rest();
    // Three slashes do not complete a field, so the record number stays at 1.
    EXPECT_EQ(r.reader.read_board_field(keep), field_result::end_of_input);
    EXPECT_EQ(r.reader.record_number(), 1);
}

TEST(RecordReader, StopLeavesTheRestUnread) {
    reader_over r("ab/cd");
    std::string seen;
    EXPECT_EQ(r.reader.read_board_field([&](unsigned char c) {
        seen += static_cast<char>(c);
        return c != 'b';
    }),
              field_result::stopped);
    EXPECT_EQ(seen, "ab");
    EXPECT_EQ(r.reader.record_number(), 0);
    unsigned char next = 0;
    // The b that stopped the field was consumed, so the next byte is the slash. The side is read
    // as whatever byte is there, not only w or b.
    EXPECT_EQ(r.reader.read_side_char(next), read_result::found);
    EXPECT_EQ(next, '/');
}

TEST(RecordReader, TokenEndsBeforeItsBlank) {
    reader_over r("  Pe2e4\nnext");
    move_token token;
    EXPECT_EQ(r.reader.read_move_token(token), read_result::found);
    r.reader.skip_line_rest();  // only the line feed
    unsigned char next = 0;
    // Had the token read taken the line feed too, skip_line_rest would have dropped the whole
    // second line and this read would find the end of input.
    EXPECT_EQ(r.reader.read_side_char(next), read_result::found);
    EXPECT_EQ(next, 'n');
}

TEST(RecordReader, EndOfInputOnlyAfterBlanks) {
    reader_over r(" \n\t\r\v\f");
    unsigned char side = 0;
    move_token token;
    EXPECT_EQ(r.reader.read_side_char(side), read_result::end_of_input);
    EXPECT_EQ(r.reader.read_move_token(token), read_result::end_of_input);
    // A zero error tells a plain end of input from a failed read.
    EXPECT_EQ(r.reader.read_error(), 0);
}

TEST(RecordReader, TokensAndLinesLongerThanTheBuffer) {
    // Several buffers' worth of one token, then of one rest of a line.
    const std::size_t big = 3 * record_reader::capacity + 17;
    const std::string input = "Pe2xPe4" + std::string(big, 'z') + " " + std::string(big, 'c') + "\n" + "Bb5xNc6\n";
    reader_over r(input);
    move_token token;
    EXPECT_EQ(r.reader.read_move_token(token), read_result::found);
    r.reader.skip_line_rest();
    EXPECT_EQ(r.reader.read_move_token(token), read_result::found);
    // These squares come out right only if the long token and the long rest of its line were both
    // passed over to their exact ends.
    const record::squares s = record::move_squares(token);
    EXPECT_EQ(std::string(s.begin(), s.end()), "b5c6");
}

}  // namespace
