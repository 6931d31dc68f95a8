// What pgn2pos and pgn2tex say alike about a game: the line of diagnostics
// for a fault ("NAME: game G, line L: WHAT"), with text from the input
// quoted as every program's diagnostics quote it, and the rules
// of the tags that decide whether a game can be read (its variant).
#pragma once

#include <cstdint>
#include <string_view>

#include "io/message.h"
#include "pgn2pos/pgn_reader.h"

namespace pgn2pos {

// A line of diagnostics (io/message.h). Its capacity holds the longest:
// the words, two numbers and a tag value of 255 bytes written as \xNN each.
struct message : io::message<2048> {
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
