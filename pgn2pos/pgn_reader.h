// A streaming reader of PGN (Portable Game Notation).
//
// It reads its source in large blocks and hands out one event at a time: the
// start of a game, a tag pair, a move of a game's main line, a result, or a
// fault of the text. Comments, variations, NAGs, move numbers, `%` lines and
// annotation glyphs are skipped as they stream past, so memory stays the same
// whatever the input holds: only a tag's name and value, a move's text and
// the names of the current game's first tags are kept, each cut at a fixed
// length.
//
// A reader made with `annotations` set also hands out what a printed game
// needs of the movetext: a {...} comment in pieces of at most
// max_comment_piece bytes (a long one whole, in constant memory); a NAG;
// an annotation glyph written apart from its move; the start and end of a
// variation, with the moves inside it, to a depth of max_depth, beyond
// which a variation is reported (variation_too_deep) and skipped whole,
// not recursed into. Where games begin is the same in both modes: a
// comment or a variation between games stays outside them, a result
// inside a variation ends nothing.
//
// Where a game begins is decided in one place (pgn_reader::begins_game):
//
// - between games, anything but the end of the input begins one: a tag, a
//   move, a move number, a result, a fault;
// - a '[' after the game's movetext (its first move or move number) begins
//   the next game;
// - a tag whose name the game's tags already hold (names compared in any
//   case, the first max_tag_names names kept), met before any move, begins
//   the next game; a blank line inside the tags does not;
// - a result ends the game;
// - after a fault of a tag (unreadable, left open), the reader has lost its
//   place: the game then ends only at its result or at a '[' that follows a
//   blank line (a line of blanks only), which begins the next game. Tags,
//   moves and faults until then are the faulty game's.
//
// Line ends are line feeds, carriage returns and CR LF pairs (one line).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "io/byte_io.h"

namespace pgn2pos {

enum class event_kind : std::uint8_t {
    game_start,           // a new game begins (its first tag, fault or movetext follows)
    tag,                  // a tag pair: `name` and `text` (the value, escapes undone)
    move,                 // a move of the main line as written, move number removed
    result,               // 1-0, 0-1, 1/2-1/2 or * (in `text`): the game's movetext ends
    unreadable_tag,       // a '[' not followed by NAME "VALUE"]; the line is skipped
    tag_left_open,        // a tag whose line or the input ends before its ']'
    comment_left_open,    // the input ends inside a {...} comment
    variation_left_open,  // the input (or a '[') comes inside a (...) variation
    // With annotations only:
    comment,             // a piece of a {...} comment's text; `more`: more pieces follow
    nag,                 // a NAG's digits ($14: "14"), or a glyph written apart ("!?")
    variation_start,     // a '(': the moves that follow replace the last move
    variation_end,       // its ')'
    variation_too_deep,  // a '(' beyond max_depth: the variation is skipped whole
    end_of_input,        // the input has ended; every later call says so again
    read_failed,         // reading failed (read_error() says why); then end_of_input
};

// One event. `line` is the line (from 1) where what it reports begins: the
// '[' of a tag, the first byte of a move, the '{' or '(' left open.
// `name` and `text` point into the reader and stay valid until the next
// call of next(). `truncated` is set when the tag value or the move was
// longer than the reader keeps (max_tag_value, max_move bytes): `text` then
// holds its first bytes only.
struct event {
    event_kind kind = event_kind::end_of_input;
    std::uint64_t line = 0;
    std::string_view name;
    std::string_view text;
    bool truncated = false;
    bool more = false;
};

// Where a reader stands at the first byte of a game: its offset in the
// input (from 0), its line, and whether the byte begins a line. A reader
// made with the place of a game's start, over the input from that byte on,
// gives the same events from that game on as the reader that found it.
struct place {
    std::uint64_t offset = 0;
    std::uint64_t line = 1;
    bool line_start = true;
};

class pgn_reader {
public:
    static constexpr std::size_t block_size = 64 * 1024;
    static constexpr std::size_t max_tag_name = 32;
    static constexpr std::size_t max_tag_value = 255;
    static constexpr std::size_t max_move = 32;
    static constexpr std::size_t max_tag_names = 64;
    static constexpr std::size_t max_comment_piece = 4096;
    static constexpr std::size_t max_depth = 32;

    // Reads from `source`, which must outlive the reader, whose first byte
    // stands at `from` (the start of the input, or a game's start that
    // game_place() gave).
    explicit pgn_reader(io::byte_source source, place from = {}, bool annotations = false)
        : source_(source),
          consumed_(from.offset),
          line_(from.line),
          at_line_start_(from.line_start),
          annotations_(annotations) {}
    pgn_reader(const pgn_reader&) = delete;
    pgn_reader& operator=(const pgn_reader&) = delete;

    // The next event. A UTF-8 byte order mark before a token is skipped.
    event next() {
        // Made in place, in the caller's event: one copied through the
        // stack piece by piece costs more than the step that read it.
        event e;
        if (held_ready_) {
            held_ready_ = false;
            e = held_;
        } else {
            // (Chosen once here, so that the plain reader's steps hold no
            // test of annotations at all.)
            if (annotations_) {
                next_event<true>(e);
            } else {
                next_event<false>(e);
            }
            if (read_error_ != 0) [[unlikely]]
                e = after_read_failure();
        }
        return e;
    }

    // The place of the last game_start's game: valid after a game_start.
    place game_place() const { return game_place_; }

    // The errno of the failed read, or 0.
    int read_error() const { return read_error_; }

private:
    enum class state : std::uint8_t { between_games, tags, movetext };
    // What a step read: an event to give out, or a move number or nothing.
    enum class found : std::uint8_t { event, number, nothing };

    static event make(event_kind kind, std::uint64_t line, std::string_view name = {}, std::string_view text = {},
                      bool truncated = false) {
        return event{kind, line, name, text, truncated};
    }

    // The step of next(), `annotations_` as `Annotated`.
    template <bool Annotated>
    void next_event(event& out);
    // Whatever a failed read broke off is not given out as if it were whole:
    // read_failed once, then end_of_input.
    event after_read_failure() {
        const event_kind kind = read_failure_told_ ? event_kind::end_of_input : event_kind::read_failed;
        read_failure_told_ = true;
        return make(kind, line_);
    }
    bool refill();
    int get() {
        if (pos_ == end_ && !refill()) return -1;
        return buffer_[pos_++];
    }
    // Puts back the byte that the last get() returned.
    void unget() { --pos_; }
    std::uint64_t offset() const { return consumed_ + pos_; }
    // The one rule of a line end: a line feed, a carriage return, or the
    // two as a CR LF pair, which is one line end, told at its CR (also when
    // the pair falls across two blocks). Whether buffer_[at], a CR or an
    // LF, ends a line: every CR does, an LF unless a CR comes just before.
    bool ends_line(std::size_t at) const { return buffer_[at] == '\r' || !follows_cr(at); }
    // Whether the byte before buffer_[at] in the input is a CR.
    bool follows_cr(std::size_t at) const { return (at > 0 ? buffer_[at - 1] : before_block_) == '\r'; }

    // The steps of next_event: blanks and line ends; a delimiter and what
    // it opens; a token.
    // Passes over the bytes in the buffer for which `skip` holds, up to its
    // end at most, and returns pos_; a byte passed over ends the line's
    // start.
    template <class Skip>
    std::size_t pass_over(Skip skip);
    void skip_blanks();
    void skip_line_ends();
    template <bool Annotated>
    found delimiter(unsigned char c, event& out);
    found token(event& out);
    found long_token(std::uint64_t line, event& out);

    bool skip_comment();
    // With annotations: the next piece of the comment being read, into
    // `out` (a comment_left_open at the input's end).
    void comment_piece(event& out);
    // With annotations: a delimiter that the plain reader skips.
    found annotation(unsigned char c, std::uint64_t line, event& out);
    void skip_line();
    bool skip_variation(std::uint64_t& line, event_kind& fault);
    event read_tag(std::uint64_t line);
    found classify_token(std::string_view t, std::uint64_t line, bool truncated, event& out);
    found classify_move(std::string_view move, std::uint64_t line, bool truncated, event& out);

    // The rule of where a game begins (see above): whether what a step
    // found (`what`, and `e` for an event) begins a new game. `bracket`: it
    // began with a '['; `after_blank`: a blank line came before it.
    bool begins_game(found what, const event& e, bool bracket, bool after_blank);
    // The one step that enters a game at `at`, with `first` (unless a move
    // number) held to follow the game_start it puts in `out`.
    void enter_game(found what, const event& first, const place& at, event& out);
    // What the game's state becomes after `e`.
    void note(found what, const event& e);
    bool holds_name(std::string_view name) const;

    io::byte_source source_;
    std::size_t pos_ = 0;
    std::size_t end_ = 0;
    std::uint64_t consumed_ = 0;  // bytes of the input before buffer_[0]
    bool ended_ = false;
    int read_error_ = 0;
    bool read_failure_told_ = false;
    std::uint64_t line_ = 1;
    bool at_line_start_ = true;
    bool line_empty_ = true;          // nothing but blanks on the line so far
    bool blank_line_ = false;         // a line of blanks only since the last thing read
    unsigned char before_block_ = 0;  // the byte before buffer_[0] in the input (0: none read)
    state state_ = state::between_games;
    bool lost_ = false;        // a fault of a tag: the game ends at its result or a tag after a blank line
    bool held_ready_ = false;  // held_ is the event after a game_start
    event held_;
    place game_place_;
    const bool annotations_;
    bool in_comment_ = false;           // a comment's pieces are being handed out
    std::uint64_t comment_line_ = 0;    // the line of its '{'
    std::uint64_t depth_ = 0;           // variations open, with annotations
    std::uint64_t variation_line_ = 0;  // the line of the outermost '(' open
    std::size_t name_length_ = 0;
    std::size_t value_length_ = 0;
    std::size_t move_length_ = 0;
    std::size_t name_count_ = 0;
    char name_[max_tag_name];
    char value_[max_tag_value];
    char move_[max_move];
    // The game's tag names, in lowercase, and their lengths.
    std::uint8_t name_lengths_[max_tag_names];
    char names_[max_tag_names][max_tag_name];
    unsigned char buffer_[block_size];
};

}  // namespace pgn2pos
