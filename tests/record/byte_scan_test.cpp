// The reader's bulk paths against the one-byte rules: the byte classes, for
// every byte value at every position, and the mask functions built on them,
// on 64-byte arrays.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <random>
#include <string>

#include "record/byte_scan.h"

namespace {

using bytes_64 = std::array<unsigned char, 64>;

// Bit i of each mask stands for byte i. The three tests are separate ifs, because a line feed is a
// blank too and has to set its bit in both masks.
record::byte_classes one_by_one(const unsigned char* p) {
    record::byte_classes classes{0, 0, 0};
    for (int i = 0; i < 64; ++i) {
        const std::uint64_t bit = std::uint64_t{1} << i;
        if (p[i] == '/') classes.slash |= bit;
        if (record::is_blank(p[i])) classes.blank |= bit;
        if (p[i] == '\n') classes.line_feed |= bit;
    }
    return classes;
}

TEST(ByteScan, ClassesOfEveryByteAtEveryPosition) {
    bytes_64 bytes;
    for (unsigned value = 0; value < 256; ++value) {
        for (int position = 0; position < 64; ++position) {
            // Neighbours that are blank, slash and data in turn, so that no
            // class can leak from one byte into the next.
            for (int i = 0; i < 64; ++i) bytes[i] = "/ a\n"[(i + value) % 4];
            bytes[position] = static_cast<unsigned char>(value);
            const record::byte_classes expected = one_by_one(bytes.data());
            for (const record::byte_classes found :
                 {record::classify_64(bytes.data()), record::classify_64_words(bytes.data())}) {
                ASSERT_EQ(found.slash, expected.slash) << value << " at " << position;
                ASSERT_EQ(found.blank, expected.blank) << value << " at " << position;
                ASSERT_EQ(found.line_feed, expected.line_feed) << value << " at " << position;
            }
        }
    }
}

// The text, then line feeds to 64 bytes.
bytes_64 padded(const std::string& text) {
    // The filler ends a token that stops with the text, and gives a line end to find. Text past 64
    // bytes is dropped, and text of exactly 64 gets no filler.
    bytes_64 bytes;
    bytes.fill('\n');
    for (std::size_t i = 0; i < text.size() && i < 64; ++i) bytes[i] = static_cast<unsigned char>(text[i]);
    return bytes;
}

// The one-byte rules the masks stand for: the position of the eighth '/'
// before the first blank (or anywhere), and the side and token from `start`.
int eighth_slash_one_by_one(const bytes_64& bytes, bool stop_at_blank) {
    int slashes = 0;
    for (int i = 0; i < 64; ++i) {
        // The blank is tested before the slash is counted, so a blank ahead of the eighth slash
        // gives -1 even if slashes follow.
        if (stop_at_blank && record::is_blank(bytes[i])) return -1;
        if (bytes[i] == '/' && ++slashes == 8) return i;
    }
    return -1;
}

// On false, marks may be half filled, so callers use it only after true. With within_line, a line
// feed ends the search while blanks are skipped; one right after the token is still a good end.
bool rest_one_by_one(const bytes_64& bytes, int start, bool within_line, record::rest_marks& marks) {
    int i = start;
    auto skip_blanks = [&] {
        while (i < 64 && record::is_blank(bytes[i])) {
            if (within_line && bytes[i] == '\n') return false;
            ++i;
        }
        return i < 64;
    };
    // No blank is required here or after the side: "8/wPe2e4" from 2 gives side 2 and token 3 to
    // 8.
    if (!skip_blanks()) return false;
    marks.side = i++;
    if (!skip_blanks()) return false;
    marks.token_begin = i;
    while (i < 64 && !record::is_blank(bytes[i])) ++i;
    // A token that reaches byte 63 may go on in the next bytes, so its end is unknown and the
    // marks count as not found.
    if (i == 64) return false;
    marks.token_end = i;
    return true;
}

int eighth_slash_of(const bytes_64& bytes, bool stop_at_blank) {
    const record::byte_classes classes = record::classify_64(bytes.data());
    const std::uint64_t eighth = record::eighth_slash_before(classes.slash, stop_at_blank ? classes.blank : 0);
    // countr_zero of 0 is 64, which is no position, so an empty mask becomes -1 as in the loop
    // above. A limit of 0 means that no blank stops the search.
    return eighth == 0 ? -1 : std::countr_zero(eighth);
}

TEST(ByteScan, EighthSlashBeforeALimit) {
    const struct {
        std::string bytes;
        // They differ where a blank comes early: in "8/8/8/8/ 8/8/8/8/ w" the blank at 8 rules out
        // the slash at 16. The last row puts the eighth slash at 63, the top bit of the mask.
        int before_blank, anywhere;
    } cases[] = {
        {"8/8/8/8/8/8/8/8/ w Pe2e4", 15, 15},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR/w", 43, 43},
        {"////////", 7, 7},
        {"8/8/8/8/ 8/8/8/8/ w", -1, 16},
        {"8/8/8/8/8/8/8/ w 8/", -1, 18},
        {"8/8/8/8/8/8/8/", -1, -1},
        {"", -1, -1},
        {std::string(56, '1') + "///////", -1, -1},
        {std::string(56, '1') + "////////", 63, 63},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        const bytes_64 bytes = padded(c.bytes);
        EXPECT_EQ(eighth_slash_of(bytes, true), c.before_blank);
        EXPECT_EQ(eighth_slash_of(bytes, false), c.anywhere);
    }
}

TEST(ByteScan, RestMarksWithinAndAcrossLines) {
    const struct {
        std::string bytes;
        int start;
        bool found_in_line, found_anywhere;
        record::rest_marks marks;
        // The first line feed at or after the token's end. In "8/ w\nPe2e4\n" that is 10, not the
        // line feed at 4 between side and token; in "8/wPe2e4\n" it is 8, the token's own end.
        int line_end;
    } cases[] = {
        {"8/ w Pe2e4 comment\n", 2, true, true, {3, 5, 10}, 18},
        {"8/wPe2e4\n", 2, true, true, {2, 3, 8}, 8},
        {"8/ w\nPe2e4\n", 2, false, true, {3, 5, 10}, 10},
        {"8/\nw Pe2e4\n", 2, false, true, {3, 5, 10}, 10},
        {"8/ w", 2, false, false, {}, 0},
        {"  w  Bb5xNc6  ", 0, true, true, {2, 5, 12}, 14},
        {std::string(60, ' ') + "w ab", 0, false, false, {}, 0},  // the token runs to the end
        {std::string(60, ' ') + "w a\n", 0, true, true, {60, 62, 63}, 63},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        const bytes_64 bytes = padded(c.bytes);
        const record::byte_classes classes = record::classify_64(bytes.data());
        record::rest_marks marks{-1, -1, -1};
        EXPECT_EQ(record::find_rest_marks(classes, c.start, classes.line_feed, marks), c.found_in_line);
        EXPECT_EQ(record::find_rest_marks(classes, c.start, 0, marks), c.found_anywhere);
        if (!c.found_anywhere) continue;
        EXPECT_EQ(marks.side, c.marks.side);
        EXPECT_EQ(marks.token_begin, c.marks.token_begin);
        EXPECT_EQ(marks.token_end, c.marks.token_end);
        EXPECT_EQ(record::line_end_after(classes, marks), c.line_end);
    }
}

// Random 64-byte arrays of the characters that matter, against the rules.
TEST(ByteScan, MasksAgreeWithTheOneByteRules) {
    std::mt19937 random(64);
    // Slashes and blanks are 4 of the 15 characters each. Eight slashes thus come before the first
    // blank in about one array of 256, near 80 of the 20000, so the search that stops at a blank
    // also has arrays where it succeeds.
    static const char alphabet[] = "//// \n\t\rwbPe2x8";
    for (int n = 0; n < 20000; ++n) {
        bytes_64 bytes;
        for (unsigned char& b : bytes) b = static_cast<unsigned char>(alphabet[random() % (sizeof alphabet - 1)]);
        ASSERT_EQ(eighth_slash_of(bytes, true), eighth_slash_one_by_one(bytes, true));
        ASSERT_EQ(eighth_slash_of(bytes, false), eighth_slash_one_by_one(bytes, false));
        const int start = static_cast<int>(random() % 64);
        const record::byte_classes classes = record::classify_64(bytes.data());
        for (const bool within_line : {true, false}) {
            record::rest_marks found{}, expected{};
            const bool found_any = record::find_rest_marks(classes, start, within_line ? classes.line_feed : 0, found);
            ASSERT_EQ(found_any, rest_one_by_one(bytes, start, within_line, expected)) << n;
            if (!found_any) continue;
            ASSERT_EQ(found.side, expected.side) << n;
            ASSERT_EQ(found.token_begin, expected.token_begin) << n;
            ASSERT_EQ(found.token_end, expected.token_end) << n;
        }
    }
}

// A token keeps its first seven bytes. The squares are bytes 1 to 4 or, with a small x at byte 3,
// bytes 1, 2, 5 and 6: Bb5xNc6 gives b5c6, while Pe2Xe4 gives e2Xe.
TEST(ByteScan, TokenWordAndItsMove) {
    const struct {
        std::string token;
        std::string kept;  // seven bytes
        std::string move;
    } cases[] = {
        {"Pe2e4", std::string("Pe2e4\0\0", 7), "e2e4"},
        {"Bb5xNc6", "Bb5xNc6", "b5c6"},
        {"Qd1xQd8#?", "Qd1xQd8", "d1d8"},
        {"Pe2Xe4", std::string("Pe2Xe4\0", 7), "e2Xe"},
        {"Pe2x", std::string("Pe2x\0\0\0", 7), std::string("e2\0\0", 4)},
        {"e2", std::string("e2\0\0\0\0\0", 7), std::string("2\0\0\0", 4)},
        {"", std::string(7, '\0'), std::string(4, '\0')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.token);
        // The junk puts other bytes into the loaded word: for Pe2e4 the eight bytes are "Pe2e4
        // ju", and the last three must become NUL.
        const bytes_64 bytes = padded(c.token + " junk");
        const std::uint64_t word =
            record::token_word(record::load_word(bytes.data()), static_cast<int>(c.token.size()));
        std::string kept, move;
        // Byte i of the text sits in bits 8i and up, so the low byte is the first character.
        for (int i = 0; i < 8; ++i) kept += static_cast<char>(word >> (8 * i));
        const std::uint32_t squares = record::move_squares_of(word);
        for (int i = 0; i < 4; ++i) move += static_cast<char>(squares >> (8 * i));
        // The eighth byte must be NUL even for the nine bytes of Qd1xQd8#?.
        EXPECT_EQ(kept, c.kept + '\0');
        EXPECT_EQ(move, c.move);
    }
}

}  // namespace
