// A line of diagnostics built in place, with the input's text quoted so
// that no byte of it reaches a terminal as it is: the one form of the lines
// that pgn2pos and fen2pos say about their input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "io/byte_io.h"

namespace io {

// At most Capacity - 1 bytes, what passes them dropped, so that a line
// feed always fits after them.
template <std::size_t Capacity>
struct message {
    char bytes[Capacity];
    std::size_t size = 0;

    void add(std::string_view text) {
        for (char c : text) add_byte(c);
    }
    void add_byte(char c) {
        if (size < sizeof bytes - 1) bytes[size++] = c;
    }
    void add_decimal(std::uint64_t value) {
        unsigned char digits[20];
        const unsigned char* end = put_decimal(digits, value);
        for (const unsigned char* p = digits; p != end; ++p) add_byte(static_cast<char>(*p));
    }
    // Text from the input, in double quotes, with every byte that is not
    // printable ASCII, and the quote and backslash, written as \xNN, \" or
    // \\; "..." before the closing quote when the text was `cut`.
    void add_quoted(std::string_view text, bool cut) {
        static constexpr char hex[] = "0123456789abcdef";
        add_byte('"');
        for (char ch : text) {
            const auto c = static_cast<unsigned char>(ch);
            if (c == '"' || c == '\\') {
                add_byte('\\');
                add_byte(ch);
            } else if (c >= 0x20 && c < 0x7f) {
                add_byte(ch);
            } else {
                add("\\x");
                add_byte(hex[c >> 4]);
                add_byte(hex[c & 15]);
            }
        }
        if (cut) add("...");
        add_byte('"');
    }
};

}  // namespace io
