// What pgn2pos and pgn2tex say alike about a game: the line of diagnostics
// for a fault ("NAME: game G, line L: WHAT"), with text from the input
// quoted so that no byte of it reaches a terminal as it is, and the rules
// of the tags that decide whether a game can be read (its variant).
#pragma once

#include <cstdint>
#include <string_view>

#include "io/byte_io.h"
#include "pgn2pos/pgn_reader.h"

namespace pgn2pos {

// A line of diagnostics, built in place. Its capacity holds the longest:
// the words, two numbers and a tag value of 255 bytes written as \xNN each.
struct message {
    // Starts the line of a fault of game `game` at `line`: "NAME: game G, line L: ".
    void begin(std::string_view program, std::uint64_t game, std::uint64_t line) {
        size = 0;
        add(program);
        add(": game ");
        add_decimal(game);
        add(", line ");
        add_decimal(line);
        add(": ");
    }

    char bytes[2048];
    std::size_t size = 0;

    void add(std::string_view text) {
        for (char c : text) add_byte(c);
    }
    void add_byte(char c) {
        if (size < sizeof bytes - 1) bytes[size++] = c;
    }
    void add_decimal(std::uint64_t value) {
        unsigned char digits[20];
        const unsigned char* end = io::put_decimal(digits, value);
        for (const unsigned char* p = digits; p != end; ++p) add_byte(static_cast<char>(*p));
    }
    // Text from the input, in double quotes, with every byte that is not
    // printable ASCII, and the quote and backslash, written as \xNN, \" or
    // \\, so that no byte of the input reaches a terminal as it is.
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

inline bool equal_ignoring_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

inline std::string_view trim_blanks(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

// Whether a Variant tag's value (blanks trimmed) names standard chess.
inline bool is_standard_variant(std::string_view variant) {
    return variant.empty() || equal_ignoring_case(variant, "Standard") ||
           equal_ignoring_case(variant, "From Position") || equal_ignoring_case(variant, "Regular");
}

// The text of a fault of the PGN text that the reader tells.
inline const char* fault_text(event_kind kind) {
    switch (kind) {
        case event_kind::unreadable_tag: return "unreadable tag";
        case event_kind::tag_left_open: return "tag left open";
        case event_kind::comment_left_open: return "comment left open";
        case event_kind::variation_left_open: return "variation left open";
        default: return "";
    }
}

}  // namespace pgn2pos
