// A streaming reader of PGN (Portable Game Notation).
//
// It reads its source in large blocks and hands out one event at a time: the
// start of a game, a tag pair, a move of a game's main line, a result, or a
// fault of the text. Comments, variations, NAGs, move numbers, `%` lines and
// annotation glyphs are skipped as they stream past, so memory stays the same
// whatever the input holds: only a tag's name and value and a move's text are
// kept, each cut at a fixed length.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "io/byte_io.h"

namespace pgn2pos {

enum class event_kind : std::uint8_t {
    game_start,           // a new game begins (its first tag or movetext follows)
    tag,                  // a tag pair: `name` and `text` (the value, escapes undone)
    move,                 // a move of the main line as written, move number removed
    result,               // 1-0, 0-1, 1/2-1/2 or *: the game's movetext ends
    unreadable_tag,       // a '[' not followed by NAME "VALUE"]; the line is skipped
    tag_left_open,        // a tag whose line or the input ends before its ']'
    comment_left_open,    // the input ends inside a {...} comment
    variation_left_open,  // the input (or a '[') comes inside a (...) variation
    end_of_input,         // the input has ended; every later call says so again
    read_failed,          // reading failed (read_error() says why); then end_of_input
};

// One event. `line` is the line (from 1, counted by line feeds) where what it
// reports begins: the '[' of a tag, the first byte of a move, the '{' or '('
// left open. `name` and `text` point into the reader and stay valid until the
// next call of next(). `truncated` is set when the tag value or the move was
// longer than the reader keeps (max_tag_value, max_move bytes): `text` then
// holds its first bytes only.
struct event {
    event_kind kind = event_kind::end_of_input;
    std::uint64_t line = 0;
    std::string_view name;
    std::string_view text;
    bool truncated = false;
};

class pgn_reader {
public:
    static constexpr std::size_t block_size = 64 * 1024;
    static constexpr std::size_t max_tag_name = 32;
    static constexpr std::size_t max_tag_value = 255;
    static constexpr std::size_t max_move = 32;

    // Reads from `source`, which must outlive the reader.
    explicit pgn_reader(io::byte_source source) : source_(source) {}
    pgn_reader(const pgn_reader&) = delete;
    pgn_reader& operator=(const pgn_reader&) = delete;

    // The next event. Games are told apart as PGN has it: a game starts at
    // its first tag or, without tags, at the first token of its movetext; it
    // ends at its result, at a tag after its movetext, or at the end of the
    // input. A UTF-8 byte order mark before a token is skipped.
    event next() {
        event e = next_event();
        if (read_error_ != 0) [[unlikely]] e = after_read_failure();
        return e;
    }

    // The errno of the failed read, or 0.
    int read_error() const { return read_error_; }

private:
    enum class state : std::uint8_t { between_games, tags, movetext };
    enum class token_kind : std::uint8_t { skipped, number, result, move };

    event next_event();
    // Whatever a failed read broke off is not given out as if it were whole:
    // read_failed once, then end_of_input.
    event after_read_failure() {
        const event_kind kind = read_failure_told_ ? event_kind::end_of_input : event_kind::read_failed;
        read_failure_told_ = true;
        return event{kind, line_, {}, {}, false};
    }
    bool refill();
    int get() {
        if (pos_ == end_ && !refill()) return -1;
        return buffer_[pos_++];
    }
    // Puts back the byte that the last get() returned.
    void unget() { --pos_; }

    bool skip_comment();
    void skip_line();
    bool skip_variation(std::uint64_t& line, event_kind& fault);
    event read_tag(std::uint64_t line);
    token_kind read_token(event& out);
    token_kind classify_token(std::string_view t, event& out);
    event movetext_event(const event& e);

    io::byte_source source_;
    std::size_t pos_ = 0;
    std::size_t end_ = 0;
    bool ended_ = false;
    int read_error_ = 0;
    bool read_failure_told_ = false;
    std::uint64_t line_ = 1;
    bool at_line_start_ = true;
    state state_ = state::between_games;
    bool held_ready_ = false;  // held_ is the event after a game_start
    event held_;
    std::size_t name_length_ = 0;
    std::size_t value_length_ = 0;
    std::size_t move_length_ = 0;
    char name_[max_tag_name];
    char value_[max_tag_value];
    char move_[max_move];
    unsigned char buffer_[block_size];
};

}  // namespace pgn2pos
