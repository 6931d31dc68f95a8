// Decoding a board field into 64 square values.
#pragma once

#include <array>
#include <cstdint>

#include "record/record_reader.h"

namespace pos2tex {

// A square value: 0 empty; the piece kind 1 king, 2 queen, 3 rook, 4 bishop,
// 5 knight, 6 pawn, positive for White and negative for Black; 32 for a NUL
// byte, which counts as White's but is of no kind.
using square_value = std::int8_t;
constexpr square_value nul_square = 32;

// Index 0 is a8, 7 is h8, 8 is a7, ..., 63 is h1.
using board = std::array<square_value, 64>;

// The characters a board field may hold besides '/', searched by position,
// and what each stands for: positions 0 to 8 a run of that many empty
// squares, 9 to 25 one square of that value. Position 25 is the NUL that
// ends the string.
inline constexpr char square_codes[] = "012345678kqrbnpsoKQRBNPSO";
inline constexpr std::array<square_value, 26> square_values = {
    0,  1,  2,  3,  4,  5,  6,  7,  8,   // runs of empty squares
    -1, -2, -3, -4, -5, -6, -3, -6,      // k q r b n p s o
    1,  2,  3,  4,  5,  6,  3,  6,       // K Q R B N P S O
    32,                                  // NUL
};

// The code search folded into one table per byte value.
struct square_code {
    bool known;
    bool is_run;         // a run of `value` empty squares
    square_value value;  // the run length, or the one square's value
};

constexpr std::array<square_code, 256> square_code_table = [] {
    std::array<square_code, 256> table{};
    for (int position = 25; position >= 0; --position) {
        auto c = static_cast<unsigned char>(square_codes[position]);
        table[c] = {true, position <= 8, square_values[static_cast<std::size_t>(position)]};
    }
    return table;
}();

enum class decode_result { decoded, end_of_input, unknown_character, wrong_square_count };

struct decoded_board {
    decode_result result;
    unsigned char unknown;  // the character, with unknown_character
};

// Reads one board field and fills `squares` in the order the field describes
// them. Only the total counts: ranks of unequal length pass when all eight
// together describe 64 squares. Squares past the 64th are counted, not kept.
inline decoded_board decode_board(record::record_reader& reader, board& squares) {
    // Stops growing at 65, so no field is long enough to wrap it round to 64.
    unsigned count = 0;
    unsigned char unknown = 0;
    const record::field_result read = reader.read_board_field([&](unsigned char c) {
        const square_code code = square_code_table[c];
        if (!code.known) {
            unknown = c;
            return c == '/';  // a '/' only closes a rank
        }
        const unsigned added = code.is_run ? static_cast<unsigned>(code.value) : 1;
        for (unsigned i = 0; i < added && count + i < 64; ++i) {
            squares[count + i] = code.is_run ? 0 : code.value;
        }
        count = count + added > 64 ? 65 : count + added;
        return true;
    });
    switch (read) {
        case record::field_result::stopped: return {decode_result::unknown_character, unknown};
        case record::field_result::end_of_input: return {decode_result::end_of_input, 0};
        case record::field_result::complete: break;
    }
    return {count == 64 ? decode_result::decoded : decode_result::wrong_square_count, 0};
}

}  // namespace pos2tex
