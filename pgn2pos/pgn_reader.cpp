#include "pgn2pos/pgn_reader.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace pgn2pos {

namespace {

// What a byte is outside tags and comments: part of a token, a blank, or a
// delimiter that ends a token and means something of its own; and whether
// it is one of the glyphs of an annotation written apart from its move.
enum byte_class : unsigned char { token_byte = 0, blank_byte, delimiter_byte };

struct class_table {
    unsigned char of[256] = {};
    bool glyph[256] = {};
    bool move_start[256] = {};  // a token beginning so is a move
};

constexpr class_table byte_classes = [] {
    class_table t;
    for (unsigned char c : {' ', '\t', '\n', '\v', '\f', '\r'}) t.of[c] = blank_byte;
    for (unsigned char c : {'{', '}', '(', ')', '[', ']', ';', '$'}) t.of[c] = delimiter_byte;
    for (unsigned char c : {'!', '?', '+', '-', '=', '/', '~'}) t.glyph[c] = true;
    for (unsigned char c : {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'K', 'Q', 'R', 'B', 'N', 'O', 'P'}) {
        t.move_start[c] = true;
    }
    return t;
}();

bool is_digit(int c) { return c >= '0' && c <= '9'; }

bool is_name_byte(int c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || is_digit(c) || c == '_';
}

// A token made only of the glyphs of an annotation (!, ?!, +-, =, ...),
// which some files write apart from the move.
bool is_annotation(std::string_view t) {
    if (t == "--") return false;  // a null move
    if (t == "e.p.") return true;
    for (char c : t) {
        if (!byte_classes.glyph[static_cast<unsigned char>(c)]) return false;
    }
    return true;
}

constexpr std::string_view byte_order_mark = "\xEF\xBB\xBF";

}  // namespace

bool pgn_reader::refill() {
    if (ended_) return false;
    const std::ptrdiff_t n = source_.read(source_.context, buffer_, block_size);
    if (n > 0) {
        pos_ = 0;
        end_ = static_cast<std::size_t>(n);
        return true;
    }
    if (n < 0) read_error_ = errno != 0 ? errno : EIO;
    ended_ = true;
    return false;
}

// Consumes a comment's text through its '}'; false when the input ends first.
bool pgn_reader::skip_comment() {
    for (;;) {
        if (pos_ == end_ && !refill()) return false;
#ifdef __SSE2__
        // Most comments are short ([%clk 0:02:57]): looked at 16 bytes at a
        // time, while 16 lie in the buffer, for the first '}' and the line
        // feeds before it, in one pass. The rest of the buffer is left to the
        // plain search below, which finds the same.
        {
            const __m128i close_byte = _mm_set1_epi8('}');
            const __m128i feed_byte = _mm_set1_epi8('\n');
            while (end_ - pos_ >= 16) {
                const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(buffer_ + pos_));
                const auto closes = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, close_byte)));
                auto feeds = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, feed_byte)));
                if (closes != 0) {
                    const int at = std::countr_zero(closes);
                    for (feeds &= (1u << at) - 1; feeds != 0; feeds &= feeds - 1) ++line_;
                    pos_ += static_cast<std::size_t>(at) + 1;
                    at_line_start_ = false;
                    return true;
                }
                for (; feeds != 0; feeds &= feeds - 1) ++line_;
                pos_ += 16;
            }
        }
#endif
        const unsigned char* from = buffer_ + pos_;
        const std::size_t left = end_ - pos_;
        const void* close = std::memchr(from, '}', left);
        const std::size_t length =
            close != nullptr ? static_cast<std::size_t>(static_cast<const unsigned char*>(close) - from) : left;
        for (const unsigned char* p = from; (p = static_cast<const unsigned char*>(
                                                 std::memchr(p, '\n', static_cast<std::size_t>(from + length - p)))) != nullptr;
             ++p) {
            ++line_;
        }
        pos_ += length;
        if (close != nullptr) {
            ++pos_;
            at_line_start_ = false;
            return true;
        }
    }
}

// Consumes the rest of the line and its line feed.
void pgn_reader::skip_line() {
    for (;;) {
        if (pos_ == end_ && !refill()) return;
        const void* feed = std::memchr(buffer_ + pos_, '\n', end_ - pos_);
        if (feed != nullptr) {
            pos_ = static_cast<std::size_t>(static_cast<const unsigned char*>(feed) - buffer_) + 1;
            ++line_;
            at_line_start_ = true;
            return;
        }
        pos_ = end_;
    }
}

// Consumes a variation after its '(' through the matching ')', with the
// variations, comments and `%` lines inside it. Returns true when it closed;
// otherwise the fault (a variation left open, at the line of its '(', or a
// comment left open inside it, at the line of its '{', put into `line`). A
// '[' inside a variation is taken for the next game's tags, which the
// variation left open would otherwise swallow: it stays to be read.
bool pgn_reader::skip_variation(std::uint64_t& line, event_kind& fault) {
    std::uint64_t depth = 1;
    for (;;) {
        const int c = get();
        const bool line_start = at_line_start_;
        at_line_start_ = false;
        switch (c) {
        case -1:
            fault = event_kind::variation_left_open;
            return false;
        case '\n':
            ++line_;
            at_line_start_ = true;
            break;
        case '%':
            if (line_start) skip_line();
            break;
        case ';':
            skip_line();
            break;
        case '{': {
            const std::uint64_t opened = line_;
            if (!skip_comment()) {
                line = opened;
                fault = event_kind::comment_left_open;
                return false;
            }
            break;
        }
        case '(':
            ++depth;
            break;
        case ')':
            if (--depth == 0) return true;
            break;
        case '[':
            unget();
            fault = event_kind::variation_left_open;
            return false;
        default:
            break;
        }
    }
}

// Reads a tag pair after its '['.
event pgn_reader::read_tag(std::uint64_t line) {
    name_length_ = 0;
    value_length_ = 0;
    bool truncated = false;
    auto unreadable = [&](int c) {
        if (c == '\n') unget();
        if (c >= 0) skip_line();
        return event{event_kind::unreadable_tag, line, {}, {}, false};
    };
    int c = get();
    while (c == ' ' || c == '\t') c = get();
    while (is_name_byte(c)) {
        if (name_length_ < max_tag_name) name_[name_length_++] = static_cast<char>(c);
        c = get();
    }
    if (name_length_ == 0) return unreadable(c);
    while (c == ' ' || c == '\t') c = get();
    if (c != '"') return unreadable(c);

    auto append = [&](int b) {
        if (value_length_ < max_tag_value) {
            value_[value_length_++] = static_cast<char>(b);
        } else {
            truncated = true;
        }
    };
    // A '"' ends the value when only blanks stand between it and the ']';
    // otherwise it is a quote inside the value that its writer did not escape.
    constexpr std::size_t no_mark = static_cast<std::size_t>(-1);
    std::size_t mark = no_mark;
    bool mark_truncated = false;
    for (;;) {
        // A run of plain bytes of the value, up to a quote, a backslash or
        // the line's end, is taken from the buffer at once, as far as the
        // value has room.
        if (mark == no_mark) {
            std::size_t end = pos_;
            const std::size_t room = max_tag_value - value_length_;
            const std::size_t limit = end_ - pos_ > room ? pos_ + room : end_;
            while (end < limit && buffer_[end] != '"' && buffer_[end] != '\\' && buffer_[end] != '\n') ++end;
            std::memcpy(value_ + value_length_, buffer_ + pos_, end - pos_);
            value_length_ += end - pos_;
            pos_ = end;
        }
        c = get();
        if (c < 0 || c == '\n') {
            if (c == '\n') unget();
            return event{event_kind::tag_left_open, line, {}, {}, false};
        }
        if (mark != no_mark) {
            if (c == ']') {
                value_length_ = mark;
                return event{event_kind::tag,
                             line,
                             {name_, name_length_},
                             {value_, value_length_},
                             mark_truncated};
            }
            if (c == ' ' || c == '\t' || c == '\r') {
                append(c);
                continue;
            }
            mark = no_mark;
        }
        if (c == '"') {
            mark = value_length_;
            mark_truncated = truncated;
            append(c);
        } else if (c == '\\') {
            const int d = get();
            if (d == '"' || d == '\\') {
                append(d);
                continue;
            }
            append('\\');
            if (d < 0) return event{event_kind::tag_left_open, line, {}, {}, false};
            unget();
        } else {
            append(c);
        }
    }
}

// Reads a token of movetext and says what it is.
pgn_reader::token_kind pgn_reader::read_token(event& out) {
    out = event{event_kind::move, line_, {}, {}, false};
    move_length_ = 0;
    // Most tokens lie whole in the buffer, short of its end: taken at once.
    {
        std::size_t end = pos_;
        const std::size_t limit = end_ - pos_ > max_move ? pos_ + max_move : end_;
        while (end < limit && byte_classes.of[buffer_[end]] == token_byte) ++end;
        if (end < limit) {
            // Left where it is: the buffer is not refilled before the next
            // call of next() (a move held behind a game_start included).
            const std::string_view t(reinterpret_cast<const char*>(buffer_ + pos_), end - pos_);
            pos_ = end;
            return classify_token(t, out);
        }
    }
    for (;;) {
        const int c = get();
        if (c < 0) break;
        if (byte_classes.of[c] != token_byte) {
            unget();
            break;
        }
        if (move_length_ < max_move) {
            move_[move_length_++] = static_cast<char>(c);
        } else {
            out.truncated = true;
        }
    }
    return classify_token({move_, move_length_}, out);
}

// Says what the token `t` is; for a move, points `out` at it.
pgn_reader::token_kind pgn_reader::classify_token(std::string_view t, event& out) {
    if (out.truncated) {
        out.text = t;
        return token_kind::move;
    }
    // Most tokens are moves that begin with a piece letter or a file and
    // are not a result, a number, an annotation or e.p.: told at once.
    if (byte_classes.move_start[static_cast<unsigned char>(t[0])] && !(t[0] == 'e' && t == "e.p.")) {
        out.text = t;
        return token_kind::move;
    }
    if (t.starts_with(byte_order_mark)) t.remove_prefix(byte_order_mark.size());
    if (t.empty()) return token_kind::skipped;
    if (t == "1-0" || t == "0-1" || t == "1/2-1/2" || t == "*") return token_kind::result;
    // A move number: digits and dots (12. 12... 12..), alone or glued to the
    // move; bare digits too.
    std::size_t i = 0;
    while (i < t.size() && is_digit(t[i])) ++i;
    if (i == t.size()) return token_kind::number;
    if (i == 0 || t[i] == '.') {
        while (i < t.size() && t[i] == '.') ++i;
        t.remove_prefix(i);
        if (t.empty()) return token_kind::number;
    }
    if (is_annotation(t)) return token_kind::skipped;
    out.text = t;
    return token_kind::move;
}


event pgn_reader::next_event() {
    if (held_ready_) {
        held_ready_ = false;
        return held_;
    }
    for (;;) {
        // Spaces and line feeds between tokens, the most common bytes, are
        // passed over in the buffer without a call each.
        // (Kept in locals, since every store to the reader's members could
        // otherwise change its buffer for the compiler.)
        {
            std::size_t at = pos_;
            std::uint64_t feeds = 0;
            bool line_start = at_line_start_;
            for (; at < end_; ++at) {
                const unsigned char b = buffer_[at];
                if (b == ' ') {
                    line_start = false;
                } else if (b == '\n') {
                    ++feeds;
                    line_start = true;
                } else {
                    break;
                }
            }
            pos_ = at;
            line_ += feeds;
            at_line_start_ = line_start;
        }
        // A byte that begins a move is none of the cases below (no blank,
        // bracket, digit or the like): such a token goes straight to
        // read_token, which tells it as it tells every token.
        if (pos_ < end_ && byte_classes.move_start[buffer_[pos_]]) {
            at_line_start_ = false;
        } else {
            const int c = get();
            const bool line_start = at_line_start_;
            at_line_start_ = false;
            if (c < 0) {
                at_line_start_ = line_start;
                return event{event_kind::end_of_input, line_, {}, {}, false};
            }
            switch (c) {
            case '\n':
                ++line_;
                at_line_start_ = true;
                continue;
            case '%':
                if (line_start) {
                    skip_line();
                    continue;
                }
                break;
            case '{': {
                const std::uint64_t opened = line_;
                if (!skip_comment()) return event{event_kind::comment_left_open, opened, {}, {}, false};
                continue;
            }
            case ';':
                skip_line();
                continue;
            case '(': {
                std::uint64_t opened = line_;
                event_kind fault{};
                if (!skip_variation(opened, fault)) return event{fault, opened, {}, {}, false};
                continue;
            }
            case '$': {
                int d = get();
                while (is_digit(d)) d = get();
                if (d >= 0) unget();
                continue;
            }
            case '[':
                if (state_ != state::tags) {
                    // The first tag of a game: the game starts, the tag is read next.
                    unget();
                    state_ = state::tags;
                    return event{event_kind::game_start, line_, {}, {}, false};
                }
                return read_tag(line_);
            case '}':
            case ')':
            case ']': {
                // A closing bracket with nothing open: a token of its own, that no
                // one can read as a move.
                move_[0] = static_cast<char>(c);
                event stray{event_kind::move, line_, {}, {move_, 1}, false};
                return movetext_event(stray);
            }
            default:
                if (byte_classes.of[c] == blank_byte) continue;
                break;
            }
            unget();
            // A move number standing alone (digits, then dots, then a blank or a
            // delimiter), no longer than a move is kept and lying whole in the
            // buffer, is passed over here.
            // Anything else, a move glued to its number too, is left to
            // read_token, which reads the same.
            if (is_digit(c)) {
                std::size_t end = pos_;
                while (end < end_ && is_digit(buffer_[end])) ++end;
                if (end < end_ && buffer_[end] == '.') {
                    while (end < end_ && buffer_[end] == '.') ++end;
                    if (end < end_ && byte_classes.of[buffer_[end]] != token_byte && end - pos_ <= max_move) {
                        const std::uint64_t number_line = line_;
                        pos_ = end;
                        const bool starts_game = state_ == state::between_games;
                        state_ = state::movetext;
                        if (starts_game) return event{event_kind::game_start, number_line, {}, {}, false};
                        continue;
                    }
                }
            }
        }
        event token;
        switch (read_token(token)) {
        case token_kind::skipped:
            continue;
        case token_kind::number:
            if (state_ == state::between_games) {
                state_ = state::movetext;
                return event{event_kind::game_start, token.line, {}, {}, false};
            }
            state_ = state::movetext;
            continue;
        case token_kind::result: {
            const event result{event_kind::result, token.line, {}, {}, false};
            if (state_ == state::between_games) {
                held_ = result;
                held_ready_ = true;
                return event{event_kind::game_start, token.line, {}, {}, false};
            }
            state_ = state::between_games;
            return result;
        }
        case token_kind::move:
            return movetext_event(token);
        }
    }
}

// A move (or what stands in its place): the game's movetext goes on, or a
// game without tags starts with it.
event pgn_reader::movetext_event(const event& e) {
    if (state_ == state::between_games) {
        state_ = state::movetext;
        held_ = e;
        held_ready_ = true;
        return event{event_kind::game_start, e.line, {}, {}, false};
    }
    state_ = state::movetext;
    return e;
}

}  // namespace pgn2pos
