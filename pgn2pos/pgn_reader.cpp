#include "pgn2pos/pgn_reader.h"

#include "pgn2pos/pgn_bytes.h"

#include <bit>
#include <cassert>
#include <cerrno>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace pgn2pos {

namespace {

// What a byte is outside tags and comments: part of a token, a blank, or a
// delimiter that ends a token and means something of its own; whether it
// is one of the glyphs of an annotation written apart from its move; and
// whether it ends a run of plain bytes in a tag value.
enum byte_class : unsigned char { token_byte = 0, blank_byte, delimiter_byte };

struct class_table {
    unsigned char of[256] = {};
    bool glyph[256] = {};
    bool move_start[256] = {};      // a token beginning so is a move
    bool ends_value_run[256] = {};  // a quote, a backslash, a line end
    bool in_variation[256] = {};    // means something inside a variation
};

constexpr class_table byte_classes = [] {
    class_table t;
    for (unsigned char c : blank_bytes_of_pgn) t.of[c] = blank_byte;
    for (unsigned char c : delimiter_bytes_of_pgn) t.of[c] = delimiter_byte;
    for (unsigned char c : {'!', '?', '+', '-', '=', '/', '~'}) t.glyph[c] = true;
    for (unsigned char c : {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'K', 'Q', 'R', 'B', 'N', 'O', 'P'}) {
        t.move_start[c] = true;
    }
    for (unsigned char c : {'"', '\\', '\n', '\r'}) t.ends_value_run[c] = true;
    for (unsigned char c : {'\n', '\r', '%', ';', '{', '(', ')', '['}) t.in_variation[c] = true;
    return t;
}();

bool is_digit(int c) { return c >= '0' && c <= '9'; }

bool is_line_end(int c) { return c == '\n' || c == '\r'; }

bool is_name_byte(int c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || is_digit(c) || c == '_'; }

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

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

// A token after its move number: digits and dots (12. 12... 12..) or dots
// alone taken off its front. Empty for a token that is only a move number,
// bare digits too.
std::string_view after_move_number(std::string_view t) {
    std::size_t i = 0;
    while (i < t.size() && is_digit(t[i])) ++i;
    if (i == t.size()) return {};
    if (i == 0 || t[i] == '.') {
        while (i < t.size() && t[i] == '.') ++i;
        t.remove_prefix(i);
    }
    return t;
}

constexpr std::string_view byte_order_mark = "\xEF\xBB\xBF";

// The bits set in a mask of a few bits (the line ends in 16 bytes of a
// comment, mostly none), without the library call that std::popcount is
// on a processor of the baseline.
unsigned bits_in(unsigned mask) {
    unsigned n = 0;
    for (; mask != 0; mask &= mask - 1) ++n;
    return n;
}

}  // namespace

bool pgn_reader::refill() {
    if (ended_) return false;
    if (end_ > 0) before_block_ = buffer_[end_ - 1];
    consumed_ += end_;
    pos_ = 0;
    end_ = 0;
    const std::ptrdiff_t n = source_.read(source_.context, buffer_, block_size);
    if (n > 0) {
        end_ = static_cast<std::size_t>(n);
        return true;
    }
    if (n < 0) read_error_ = errno != 0 ? errno : EIO;
    ended_ = true;
    return false;
}

template <class Skip>
[[gnu::always_inline]] inline std::size_t pgn_reader::pass_over(Skip skip) {
    std::size_t at = pos_;
    while (at < end_ && skip(buffer_[at])) ++at;
    if (at != pos_) {
        at_line_start_ = false;
        pos_ = at;
    }
    return at;
}

// Mostly a single space stands between two tokens: passed over here, and
// anything else left to skip_line_ends.
[[gnu::always_inline]] inline void pgn_reader::skip_blanks() {
    const std::size_t at = pass_over([](unsigned char b) { return b == ' '; });
    if (at < end_ && byte_classes.of[buffer_[at]] != blank_byte) return;
    skip_line_ends();
}

// Spaces and line ends between tokens, the most common bytes, are passed
// over in the buffer without a call each. (Kept in locals, since every
// store to the reader's members could otherwise change its buffer for the
// compiler.)
void pgn_reader::skip_line_ends() {
    for (;;) {
        std::size_t at = pos_;
        std::uint64_t lines = 0;
        bool line_start = at_line_start_, empty = line_empty_, blank = blank_line_;
        for (; at < end_; ++at) {
            const unsigned char b = buffer_[at];
            if (b == ' ') {
                line_start = false;
            } else if (b == '\n' || b == '\r') {
                if (ends_line(at)) {
                    ++lines;
                    blank = blank || empty;
                    empty = true;
                    line_start = true;
                }
            } else if (byte_classes.of[b] == blank_byte) {
                line_start = false;
            } else {
                break;
            }
        }
        pos_ = at;
        line_ += lines;
        at_line_start_ = line_start;
        line_empty_ = empty;
        blank_line_ = blank;
        if (at < end_ || !refill()) return;
    }
}

// Consumes a comment's text through its '}'; false when the input ends first.
bool pgn_reader::skip_comment() {
    for (;;) {
        if (pos_ == end_ && !refill()) return false;
#ifdef __SSE2__
        // Most comments are short ([%clk 0:02:57]): looked at 16 bytes at a
        // time for the first '}', and for the line ends before it, which
        // mostly there are none of. Those there are counted by ends_line's
        // rule: every CR, and every LF but one just after a CR. The rest of
        // the buffer is left to the plain loop below, which finds the same.
        {
            const __m128i close_byte = _mm_set1_epi8('}');
            const __m128i feed_byte = _mm_set1_epi8('\n');
            const __m128i return_byte = _mm_set1_epi8('\r');
            std::size_t at = pos_;
            std::uint64_t lines = 0;
            while (end_ - at >= 16) {
                const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(buffer_ + at));
                const __m128i feeds = _mm_cmpeq_epi8(block, feed_byte);
                const __m128i returns = _mm_cmpeq_epi8(block, return_byte);
                const auto closes = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, close_byte)));
                const auto ends = static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(feeds, returns)));
                // The bytes before the '}', or all sixteen.
                const unsigned before = closes != 0 ? (closes & (0u - closes)) - 1 : 0xFFFFu;
                if ((ends & before) != 0) [[unlikely]] {
                    const unsigned cr = static_cast<unsigned>(_mm_movemask_epi8(returns)) & before;
                    const unsigned lf = static_cast<unsigned>(_mm_movemask_epi8(feeds)) & before &
                                        ~((cr << 1) | (follows_cr(at) ? 1u : 0u));
                    lines += bits_in(cr) + bits_in(lf);
                }
                if (closes != 0) {
                    pos_ = at + static_cast<std::size_t>(std::countr_zero(closes)) + 1;
                    line_ += lines;
                    return true;
                }
                at += 16;
            }
            pos_ = at;
            line_ += lines;
        }
#endif
        while (pos_ < end_) {
            const unsigned char b = buffer_[pos_++];
            if (b == '}') return true;
            if (is_line_end(b) && ends_line(pos_ - 1)) ++line_;
        }
    }
}

// Consumes the rest of the line and its line end.
void pgn_reader::skip_line() {
    for (;;) {
        if (pos_ == end_ && !refill()) return;
        while (pos_ < end_) {
            const unsigned char b = buffer_[pos_++];
            // A CR's LF, if one follows, is left to whoever reads on: it
            // ends no line of its own.
            if (is_line_end(b) && ends_line(pos_ - 1)) {
                ++line_;
                at_line_start_ = true;
                line_empty_ = true;
                return;
            }
        }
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
        // The bytes that mean nothing here, passed over in the buffer.
        pass_over([](unsigned char b) { return !byte_classes.in_variation[b]; });
        const int c = get();
        const bool line_start = at_line_start_;
        at_line_start_ = false;
        switch (c) {
            case -1: fault = event_kind::variation_left_open; return false;
            case '\n':
            case '\r':
                if (ends_line(pos_ - 1)) ++line_;
                at_line_start_ = true;
                break;
            case '%':
                if (line_start) skip_line();
                break;
            case ';': skip_line(); break;
            case '{': {
                const std::uint64_t opened = line_;
                if (!skip_comment()) {
                    line = opened;
                    fault = event_kind::comment_left_open;
                    return false;
                }
                break;
            }
            case '(': ++depth; break;
            case ')':
                if (--depth == 0) return true;
                break;
            case '[':
                unget();
                fault = event_kind::variation_left_open;
                return false;
            default: break;
        }
    }
}

// Reads a tag pair after its '['.
event pgn_reader::read_tag(std::uint64_t line) {
    name_length_ = 0;
    value_length_ = 0;
    bool truncated = false;
    auto unreadable = [&](int c) {
        if (is_line_end(c)) unget();
        if (c >= 0) skip_line();
        return make(event_kind::unreadable_tag, line);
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
            while (end < limit && !byte_classes.ends_value_run[buffer_[end]]) ++end;
            std::memcpy(value_ + value_length_, buffer_ + pos_, end - pos_);
            value_length_ += end - pos_;
            pos_ = end;
        }
        c = get();
        if (c < 0 || is_line_end(c)) {
            if (c >= 0) unget();
            return make(event_kind::tag_left_open, line);
        }
        if (mark != no_mark) {
            if (c == ']') {
                value_length_ = mark;
                return make(event_kind::tag, line, {name_, name_length_}, {value_, value_length_}, mark_truncated);
            }
            if (c == ' ' || c == '\t') {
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
            if (d < 0) return make(event_kind::tag_left_open, line);
            unget();
        } else {
            append(c);
        }
    }
}

// Says what `move`, a token's text after its move number (empty: the token
// was a move number only), is.
[[gnu::always_inline]] inline pgn_reader::found pgn_reader::classify_move(std::string_view move, std::uint64_t line,
                                                                          bool truncated, event& out) {
    if (truncated) {
        out = make(event_kind::move, line, {}, move, true);
        return found::event;
    }
    if (move.empty()) return found::number;
    if (is_annotation(move)) {
        if (!annotations_) return found::nothing;
        out = make(event_kind::nag, line, {}, move);
        return found::event;
    }
    out = make(event_kind::move, line, {}, move);
    return found::event;
}

// Reads a token of movetext and says what it is.
pgn_reader::found pgn_reader::token(event& out) {
    const std::uint64_t line = line_;
#if defined(PGN_HAS_TOKEN_ENDS_16)
    // Most tokens are shorter than 16 bytes: their end found at once, with
    // no branch on each byte.
    if (end_ - pos_ >= 16) {
        if (const unsigned ends = token_ends_16(buffer_ + pos_); ends != 0) {
            const auto length = static_cast<std::size_t>(std::countr_zero(ends));
            const std::string_view t(reinterpret_cast<const char*>(buffer_ + pos_), length);
            pos_ += length;
            return classify_token(t, line, false, out);
        }
    }
#endif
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
            return classify_token(t, line, false, out);
        }
    }
    return long_token(line, out);
}

// A long token, or one that the buffer's end cuts: taken byte by byte, its
// move number (as after_move_number finds it) not kept, so that the
// max_move bytes kept are the move's own. (Out of token's line, whose
// registers it would otherwise cost on every token.)
[[gnu::noinline]] pgn_reader::found pgn_reader::long_token(std::uint64_t line, event& out) {
    enum class part : std::uint8_t { digits, dots, rest };
    part in = part::digits;
    bool numbered = false;
    move_length_ = 0;
    bool truncated = false;
    for (;;) {
        const int c = get();
        if (c < 0) break;
        if (byte_classes.of[c] != token_byte) {
            unget();
            break;
        }
        if (in != part::rest) {
            // (A number too long to keep is kept as the token's text.)
            if (c == '.' && !truncated) {
                in = part::dots;
                numbered = true;
                move_length_ = 0;
                continue;
            }
            if (in == part::dots || !is_digit(c)) in = part::rest;
        }
        if (move_length_ < max_move) {
            move_[move_length_++] = static_cast<char>(c);
        } else {
            truncated = true;
        }
    }
    if (numbered) return classify_move({move_, move_length_}, line, truncated, out);
    return classify_token({move_, move_length_}, line, truncated, out);
}

// Says what the token `t` at `line` is; for a move or a result, puts its
// event into `out`. A token cut short is a move (which no one can read),
// written without its move number.
pgn_reader::found pgn_reader::classify_token(std::string_view t, std::uint64_t line, bool truncated, event& out) {
    // Most tokens are moves that begin with a piece letter or a file and
    // are not a result, a number, an annotation or e.p.: told at once.
    if (!truncated && byte_classes.move_start[static_cast<unsigned char>(t[0])] && !(t[0] == 'e' && t == "e.p.")) {
        out = make(event_kind::move, line, {}, t);
        return found::event;
    }
    if (t.starts_with(byte_order_mark)) t.remove_prefix(byte_order_mark.size());
    const std::string_view move = after_move_number(t);
    if (truncated) {
        out = make(event_kind::move, line, {}, move.empty() ? t : move, true);
        return found::event;
    }
    if (t.empty()) return found::nothing;
    // (No result has a move number taken off its front, having no dot.)
    if (!move.empty() && move.size() == t.size() && (t == "1-0" || t == "0-1" || t == "1/2-1/2" || t == "*")) {
        out = make(event_kind::result, line, {}, t);
        return found::event;
    }
    return classify_move(move, line, false, out);
}

// A delimiter `c`, at pos_, and what it opens: a comment, a variation, a
// NAG, a tag; a closing bracket with nothing open is a token of its own,
// that no one can read as a move.
template <bool Annotated>
pgn_reader::found pgn_reader::delimiter(unsigned char c, event& out) {
    const std::uint64_t line = line_;
    if constexpr (Annotated) {
        if (c == '{' || c == '$' || (state_ == state::movetext && (c == '(' || (c == ')' && depth_ > 0))) ||
            (c == '[' && depth_ > 0)) {
            return annotation(c, line, out);
        }
    }
    ++pos_;
    switch (c) {
        case '{':
            if (skip_comment()) return found::nothing;
            out = make(event_kind::comment_left_open, line);
            return found::event;
        case ';': skip_line(); return found::nothing;
        case '(': {
            std::uint64_t opened = line;
            event_kind fault{};
            if (skip_variation(opened, fault)) return found::nothing;
            out = make(fault, opened);
            return found::event;
        }
        case '$': {
            int d = get();
            while (is_digit(d)) d = get();
            if (d >= 0) unget();
            return found::nothing;
        }
        case '[': out = read_tag(line); return found::event;
        default:
            move_[0] = static_cast<char>(c);
            out = make(event_kind::move, line, {}, {move_, 1});
            return found::event;
    }
}

void pgn_reader::comment_piece(event& out) {
    if (pos_ == end_ && !refill()) {
        in_comment_ = false;
        depth_ = 0;  // the one fault told is the comment's, as without annotations
        out = make(event_kind::comment_left_open, comment_line_);
        return;
    }
    const std::size_t from = pos_;
    const std::size_t limit = end_ - pos_ > max_comment_piece ? pos_ + max_comment_piece : end_;
    // Its '}' found by memchr, and then the line ends before it, each kind
    // by memchr too: most comments hold none.
    const void* close = std::memchr(buffer_ + from, '}', limit - from);
    const std::size_t at =
        close != nullptr ? static_cast<std::size_t>(static_cast<const unsigned char*>(close) - buffer_) : limit;
    for (const unsigned char end_byte : {'\n', '\r'}) {
        std::size_t k = from;
        while (const void* found = std::memchr(buffer_ + k, end_byte, at - k)) {
            k = static_cast<std::size_t>(static_cast<const unsigned char*>(found) - buffer_);
            if (ends_line(k)) ++line_;
            ++k;
        }
    }
    const bool closed = at < limit;
    pos_ = closed ? at + 1 : at;
    in_comment_ = !closed;
    out = make(event_kind::comment, comment_line_, {}, {reinterpret_cast<const char*>(buffer_ + from), at - from});
    out.more = !closed;
}

pgn_reader::found pgn_reader::annotation(unsigned char c, std::uint64_t line, event& out) {
    switch (c) {
        case '{':
            ++pos_;
            in_comment_ = true;
            comment_line_ = line;
            comment_piece(out);
            return found::event;
        case '$': {
            ++pos_;
            const std::size_t from = pos_;
            std::size_t at = pos_;
            while (at < end_ && at - from < max_move && is_digit(buffer_[at])) ++at;
            if (at == end_ || at - from == max_move) {
                // The digits run on past the buffer: kept as a move is.
                move_length_ = 0;
                int d = get();
                for (; is_digit(d); d = get()) {
                    if (move_length_ < max_move) move_[move_length_++] = static_cast<char>(d);
                }
                if (d >= 0) unget();
                out = make(event_kind::nag, line, {}, {move_, move_length_});
            } else {
                pos_ = at;
                out = make(event_kind::nag, line, {}, {reinterpret_cast<const char*>(buffer_ + from), at - from});
            }
            return found::event;
        }
        case '(':
            ++pos_;
            if (depth_ == max_depth) {
                std::uint64_t opened = line;
                event_kind fault{};
                if (skip_variation(opened, fault)) {
                    out = make(event_kind::variation_too_deep, line);
                } else {
                    depth_ = 0;
                    out = make(fault, fault == event_kind::variation_left_open ? variation_line_ : opened);
                }
                return found::event;
            }
            if (depth_++ == 0) variation_line_ = line;
            out = make(event_kind::variation_start, line);
            return found::event;
        case ')':
            ++pos_;
            --depth_;
            out = make(event_kind::variation_end, line);
            return found::event;
        default:  // a '[' inside a variation, left to be read
            depth_ = 0;
            blank_line_ = false;
            out = make(event_kind::variation_left_open, variation_line_);
            return found::event;
    }
}

bool pgn_reader::holds_name(std::string_view name) const {
    for (std::size_t i = 0; i < name_count_; ++i) {
        if (name_lengths_[i] != name.size()) continue;
        std::size_t k = 0;
        while (k < name.size() && names_[i][k] == lower(name[k])) ++k;
        if (k == name.size()) return true;
    }
    return false;
}

[[gnu::always_inline]] inline bool pgn_reader::begins_game(found what, const event& e, bool bracket, bool after_blank) {
    switch (state_) {
        case state::between_games: return true;
        case state::movetext: return bracket && (!lost_ || after_blank);
        case state::tags:
            if (lost_) return bracket && after_blank;
            return what == found::event && e.kind == event_kind::tag && holds_name(e.name);
    }
    return false;
}

[[gnu::always_inline]] inline void pgn_reader::note(found what, const event& e) {
    if (what == found::number) {
        state_ = state::movetext;
        return;
    }
    switch (e.kind) {
        case event_kind::tag:
            if (state_ == state::between_games) state_ = state::tags;
            if (state_ == state::tags && !lost_ && name_count_ < max_tag_names) {
                for (std::size_t k = 0; k < e.name.size(); ++k) names_[name_count_][k] = lower(e.name[k]);
                name_lengths_[name_count_++] = static_cast<std::uint8_t>(e.name.size());
            }
            break;
        case event_kind::move: state_ = state::movetext; break;
        case event_kind::result:
            state_ = state::between_games;
            lost_ = false;
            break;
        case event_kind::unreadable_tag:
        case event_kind::tag_left_open:
            if (state_ == state::between_games) state_ = state::tags;
            lost_ = true;
            break;
        case event_kind::comment_left_open:
        case event_kind::variation_left_open:
            if (state_ == state::between_games) state_ = state::movetext;
            break;
        default: break;
    }
}

void pgn_reader::enter_game(found what, const event& first, const place& at, event& out) {
    state_ = state::between_games;
    lost_ = false;
    name_count_ = 0;
    game_place_ = at;
    note(what, first);
    if (what == found::event) {
        held_ = first;
        held_ready_ = true;
    }
    out = make(event_kind::game_start, at.line);
}

namespace {

// With annotations, what the plain reader does not give out: no game's
// state changes by it.
bool is_annotation_event(event_kind kind) {
    return kind == event_kind::comment || kind == event_kind::nag || kind == event_kind::variation_start ||
           kind == event_kind::variation_end || kind == event_kind::variation_too_deep;
}

}  // namespace

template <bool Annotated>
void pgn_reader::next_event(event& e) {
    // Only annotations open a comment's pieces or a variation's events.
    assert(Annotated || (!in_comment_ && depth_ == 0));
    for (;;) {
        if (Annotated && in_comment_) {
            const place at{offset(), comment_line_, false};
            comment_piece(e);
            if (e.kind == event_kind::comment) return;
            if (begins_game(found::event, e, false, false)) {
                const event first = e;
                enter_game(found::event, first, at, e);
                return;
            }
            note(found::event, e);
            return;
        }
        skip_blanks();
        if (pos_ == end_) {
            if (Annotated && depth_ > 0) {
                depth_ = 0;
                e = make(event_kind::variation_left_open, variation_line_);
                return;
            }
            e = make(event_kind::end_of_input, line_);
            return;
        }
        const unsigned char c = buffer_[pos_];
        const place at{offset(), line_, at_line_start_};
        const bool after_blank = blank_line_;
        blank_line_ = false;
        line_empty_ = false;
        at_line_start_ = false;
        found what;
        if (byte_classes.of[c] == delimiter_byte) {
            what = delimiter<Annotated>(c, e);
        } else if (c == '%' && at.line_start) {
            skip_line();
            continue;
        } else {
            what = token(e);
        }
        if (what == found::nothing) continue;
        if (Annotated && what == found::event) {
            // (A variation left open in the movetext changes no game's
            // state either; its '[', if it met one, is yet to be read.)
            if (is_annotation_event(e.kind) ||
                (e.kind == event_kind::variation_left_open && state_ == state::movetext)) {
                return;
            }
            if (depth_ > 0 && e.kind == event_kind::result) continue;
        }
        if (begins_game(what, e, c == '[', after_blank)) {
            const event first = e;
            enter_game(what, first, at, e);
            return;
        }
        note(what, e);
        if (what == found::event) return;
    }
}

template void pgn_reader::next_event<false>(event& e);
template void pgn_reader::next_event<true>(event& e);

}  // namespace pgn2pos
