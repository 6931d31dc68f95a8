#include "pgn2tex/pgn2tex.h"

#include <cassert>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>

#include "chess/chess.h"
#include "chess/null_move.h"
#include "io/failure.h"
#include "pgn2pos/game_message.h"
#include "pgn2pos/pgn_reader.h"
#include "tex/safe_text.h"

namespace pgn2tex {

namespace {

using pgn2pos::event;
using pgn2pos::event_kind;

// ---- The fixed forms of the document ---------------------------------------

constexpr std::string_view preamble =
    "\\documentclass[11pt,a4paper]{article}\n"
    "\\usepackage{pgn2tex}\n"
    "\\begin{document}\n";
constexpr std::string_view postamble = "\\end{document}\n";

// The symbols of the NAGs that books print: glyphs, or the informator
// symbols keyed by their character CODE in skak's font (\pgnsym{CODE},
// which pgn2tex.sty draws from outline fonts), or letters; any other NAG is
// left out ($42, $43, $141 and $143 too, which have no symbol there).
struct nag_form {
    std::uint16_t number;
    std::string_view form;
};
constexpr nag_form nag_forms[] = {
    {1, "!"},
    {2, "?"},
    {3, "!!"},
    {4, "??"},
    {5, "!?"},
    {6, "?!"},
    {7, "\\pgnsym{70}"},
    {8, "\\pgnsym{70}"},
    {10, "\\pgnsym{106}"},
    {11, "\\pgnsym{106}"},
    {12, "\\pgnsym{106}"},
    {13, "\\pgnsym{107}"},
    {14, "\\pgnsym{102}"},
    {15, "\\pgnsym{103}"},
    {16, "\\pgnsym{99}"},
    {17, "\\pgnsym{101}"},
    {18, "\\pgnsym{104}"},
    {19, "\\pgnsym{105}"},
    {22, "\\pgnsym{68}"},
    {23, "\\pgnsym{68}"},
    {32, "\\pgnsym{116}"},
    {33, "\\pgnsym{116}"},
    {34, "\\pgnsym{116}"},
    {35, "\\pgnsym{116}"},
    {36, "\\pgnsym{67}"},
    {37, "\\pgnsym{67}"},
    {38, "\\pgnsym{67}"},
    {39, "\\pgnsym{67}"},
    {40, "\\pgnsym{65}"},
    {41, "\\pgnsym{65}"},
    {44, "\\pgnsym{110}"},
    {45, "\\pgnsym{110}"},
    {132, "\\pgnsym{86}"},
    {133, "\\pgnsym{86}"},
    {134, "\\pgnsym{86}"},
    {135, "\\pgnsym{86}"},
    {136, "\\pgnsym{84}"},
    {137, "\\pgnsym{84}"},
    {138, "\\pgnsym{84}"},
    {139, "\\pgnsym{84}"},
    {140, "\\pgnsym{69}"},
    {142, "\\pgnsym{98}"},
    {144, "\\pgnsym{106}"},
    {145, "\\pgneditorial{}"},
    {146, "\\pgnnovelty{}"},
};

// The glyphs written apart from a move or glued to it, as their NAGs.
struct glyph_nag {
    std::string_view glyph;
    std::uint16_t number;
};
constexpr glyph_nag glyph_nags[] = {
    {"!", 1},   {"?", 2},   {"!!", 3},   {"??", 4},   {"!?", 5},   {"?!", 6},   {"=", 10},  {"~", 13},
    {"+=", 14}, {"=+", 15}, {"+/=", 14}, {"=/+", 15}, {"+/-", 16}, {"-/+", 17}, {"+-", 18}, {"-+", 19},
};

std::string_view nag_symbol(std::uint32_t number) {
    for (const nag_form& f : nag_forms) {
        if (f.number == number) return f.form;
    }
    return {};
}

// The NAG of a NAG event's text: digits, or a glyph; 0 for none known.
std::uint32_t nag_number(std::string_view text) {
    if (!text.empty() && text[0] >= '0' && text[0] <= '9') {
        std::uint32_t n = 0;
        for (char c : text) {
            if (c < '0' || c > '9' || n > 1000) return 0;
            n = n * 10 + static_cast<std::uint32_t>(c - '0');
        }
        return n;
    }
    for (const glyph_nag& g : glyph_nags) {
        if (g.glyph == text) return g.number;
    }
    return 0;
}

// The colours of [%csl] and [%cal], as the style names them.
bool is_mark_colour(char c) { return c == 'R' || c == 'G' || c == 'Y' || c == 'B'; }

// The `n` bytes of `t` from `from` (fewer at its end): substr without the
// exception, and so without the C++ runtime library.
std::string_view part(std::string_view t, std::size_t from, std::size_t n = std::string_view::npos) {
    if (from > t.size()) from = t.size();
    if (n > t.size() - from) n = t.size() - from;
    return {t.data() + from, n};
}

// The blanks of a comment, and the bytes of its words that are printed as
// they come: neither a blank nor '[' or '#', which its reading stops at.
enum comment_byte_kind : std::uint8_t { comment_word, comment_blank, comment_stop };
constexpr auto comment_byte_kinds = [] {
    struct table {
        comment_byte_kind of[256] = {};
    } t;
    for (unsigned char c : {' ', '\t', '\n', '\r', '\v', '\f'}) t.of[c] = comment_blank;
    t.of[static_cast<unsigned char>('[')] = t.of[static_cast<unsigned char>('#')] = comment_stop;
    return t;
}();

bool is_blank(unsigned char c) { return comment_byte_kinds.of[c] == comment_blank; }

// The text without the blanks at its ends.
std::string_view trim_comment_blanks(std::string_view text) {
    while (!text.empty() && is_blank(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
    while (!text.empty() && is_blank(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
    return text;
}

bool is_square_name(std::string_view s) {
    return s.size() == 2 && s[0] >= 'a' && s[0] <= 'h' && s[1] >= '1' && s[1] <= '8';
}

// A tag's value worth printing: not empty, not "?" (nor "-" or "*" for
// some tags), blanks trimmed.
std::string_view shown(std::string_view value) {
    value = pgn2pos::trim_blanks(value);
    if (value == "?" || value == "??" || value == "-") return {};
    return value;
}

// A date as it is known: "1858.??.??" is 1858, "????.??.??" nothing.
std::string_view shown_date(std::string_view date) {
    date = shown(date);
    while (date.ends_with(".??") || date.ends_with(".?")) date.remove_suffix(date.ends_with(".??") ? 3 : 2);
    if (date.empty() || date[0] == '?') return {};
    return date;
}

// ---- The tags kept for a game's heading -------------------------------------

enum tag_index : std::uint8_t {
    t_white,
    t_black,
    t_white_elo,
    t_black_elo,
    t_white_title,
    t_black_title,
    t_event,
    t_site,
    t_round,
    t_date,
    t_result,
    t_eco,
    t_opening,
    t_variation,
    t_annotator,
    tag_count
};
constexpr std::string_view tag_names[tag_count] = {"White",      "Black", "WhiteElo", "BlackElo",  "WhiteTitle",
                                                   "BlackTitle", "Event", "Site",     "Round",     "Date",
                                                   "Result",     "ECO",   "Opening",  "Variation", "Annotator"};

struct kept_tag {
    char text[pgn2pos::pgn_reader::max_tag_value];
    std::size_t size = 0;
    std::string_view view() const { return {text, size}; }
};

// ---- Marks on a diagram ([%csl], [%cal]) -----------------------------------

struct board_mark {
    char colour;
    chess::square from;
    chess::square to;  // no_square for a shaded square
};

// What a diagram's caption says: "after 23... Qxe5", or that it is the
// starting position.
struct caption {
    bool after_move = false;
    std::uint32_t number = 0;
    bool black = false;
    char san[8];
    std::size_t san_size = 0;
};

// One level of the score: the main line (0) or a variation inside it.
struct level {
    chess::position current;   // after the last move played here
    chess::position before;    // before it: where a variation inside starts
    bool dead = false;         // a bad move ended it: nothing more is printed
    bool need_number = false;  // the score's need of a number before it opened
};

constexpr std::size_t levels = pgn2pos::pgn_reader::max_depth + 1;

class score_writer {
public:
    score_writer(io::byte_source input, io::byte_sink output, io::byte_sink diagnostics, const options& opts)
        : reader_(input, {}, true),
          out_(output),
          diagnostics_(diagnostics),
          options_(opts),
          start_(chess::start_position()) {}

    int run();

private:
    // The game's steps.
    void start_game();
    void tag(const event& e);
    bool open_score();  // the heading and the score's start, once; false when the game is not printed
    void end_game();
    void move(const event& e);
    void nag(std::string_view text);
    void comment(const event& e);
    void variation_start();
    void variation_end();
    void fault(const event& e);
    void close_variation();
    void tell();  // sends message_ as a line on diagnostics
    void mark();  // a diagram mark in a comment

    // Writing.
    void space();
    void write_san(const char* san, std::size_t n);
    void write_text(std::string_view text) { tex::write_text(out_, text); }
    void write_prose(std::string_view text) { tex::write_prose(out_, text); }
    bool write_result(std::string_view result);
    void write(std::string_view text) { out_.write(text.data(), text.size()); }
    void flush_diagram();
    void diagram(const chess::position& pos, const caption& c);
    void write_mark(const board_mark& m);
    bool chosen(const chess::position& before) const;
    void heading();

    // Comments, byte by byte: [%...] commands taken out, [#] marks noted,
    // the rest printed.
    void comment_bytes(std::string_view text);
    void comment_text_flush(bool all);
    void command_done();
    void comment_end();
    void add_text(char c);

    pgn2pos::pgn_reader reader_;
    io::output_buffer out_;
    io::byte_sink diagnostics_;
    const options& options_;
    const chess::position start_;
    pgn2pos::message message_;
    bool any_cut_ = false;
    bool any_game_ = false;

    // The game.
    std::uint64_t number_ = 0;
    bool in_game_ = false;
    bool alive_ = false;     // no fault that ends it yet
    bool printing_ = false;  // its heading has been written
    bool from_fen_ = false;
    bool any_mark_ = false;  // a diagram was marked in a comment
    std::uint64_t main_plies_ = 0;
    std::uint64_t diagram_plies_ = no_plies;  // main_plies_ when the main line's last diagram was written
    static constexpr std::uint64_t no_plies = ~std::uint64_t{0};
    kept_tag tags_[tag_count];
    level levels_[levels];
    std::size_t depth_ = 0;       // the level being read
    std::size_t dead_from_ = 0;   // levels from this one on (when not 0) are dead
    std::size_t skip_depth_ = 0;  // variations open inside a dead level, or beyond the kept ones
    std::size_t unopened_ = 0;    // the innermost variations open, none of whose text is written yet
    bool need_number_ = true;     // a Black move prints its number (after a comment, a variation, a diagram)
    bool after_open_ = true;      // nothing written since the score or a variation opened

    // The last move's diagram, written at the next move, variation or the end.
    bool pending_ = false;
    bool has_last_ = false;  // a position a mark may refer to: the last move's, or the start
    std::size_t pending_depth_ = 0;
    caption pending_caption_;
    caption main_caption_;  // of the main line's last move
    bool result_ = false;
    char result_text_[8];
    std::size_t result_size_ = 0;
    bool comment_open_ = false;
    static constexpr std::size_t max_marks = 64;
    board_mark marks_[max_marks];
    std::size_t mark_count_ = 0;

    // The comment being read.
    enum class cstate : std::uint8_t { text, bracket, bracket_hash, hash, command };
    cstate cstate_ = cstate::text;
    bool comment_wrote_ = false;  // some of the comment's text was printed
    bool prev_blank_ = true;      // the last byte read was a blank (or none was)
    bool blank_ = false;          // blanks read since the last text, written as one space before the next
    bool comment_any_ = false;    // some text of the comment gathered (printed or not)
    unsigned char before_ = ' ';  // what the comment's text printed so far ends with, for its quotes
    char command_[256];
    std::size_t command_size_ = 0;
    static constexpr std::size_t text_room = 4096;
    char text_[text_room + 8];
    std::size_t text_size_ = 0;
};

// The space before the next thing written in the score, after the opening
// brackets of the variations that have nothing written yet.
void score_writer::space() {
    if (!after_open_) out_.put(' ');
    after_open_ = false;
    if (unopened_ == 0) return;
    for (std::size_t d = depth_ - unopened_ + 1; d <= depth_; ++d) out_.put(d == 1 ? '(' : '[');
    unopened_ = 0;
}

// The bytes that a SAN's byte prints as: a piece letter as its figurine
// (unless --letters), '#' escaped, any other byte itself.
enum san_byte_kind : std::uint8_t { san_plain, san_piece, san_mate };
constexpr auto san_byte_kinds = [] {
    struct table {
        san_byte_kind of[256] = {};
    } t;
    for (unsigned char c : {'K', 'Q', 'R', 'B', 'N'}) t.of[c] = san_piece;
    t.of[static_cast<unsigned char>('#')] = san_mate;
    return t;
}();
constexpr std::size_t max_san = 8;
constexpr std::size_t max_san_form = max_san * 10;  // each byte at most \pgnfig{X}

// Writes the SAN's printed form at `at`, at most max_san_form bytes; returns
// its end.
unsigned char* put_san(unsigned char* at, const char* san, std::size_t n, bool letters) {
    assert(n <= max_san);
    for (std::size_t i = 0; i < n; ++i) {
        const auto c = static_cast<unsigned char>(san[i]);
        const san_byte_kind kind = san_byte_kinds.of[c];
        if (kind == san_piece && !letters) {
            std::memcpy(at, "\\pgnfig{", 8);
            at[8] = c;
            at[9] = '}';
            at += 10;
        } else if (kind == san_mate) {
            at[0] = '\\';
            at[1] = '#';
            at += 2;
        } else {
            *at++ = c;
        }
    }
    return at;
}

unsigned char* put_bytes(unsigned char* at, std::string_view text) {
    std::memcpy(at, text.data(), text.size());
    return at + text.size();
}

// A move's number before it: "14.\," before White's, "14\pgnblack{}"
// before Black's when it needs one; at most max_number_form bytes.
constexpr std::string_view white_dots = ".\\,";
constexpr std::string_view black_dots = "\\pgnblack{}";
constexpr std::size_t max_number_form = 20 + black_dots.size();
unsigned char* put_number(unsigned char* at, const chess::position& before, bool with_black_dots) {
    if (before.side == chess::white) {
        at = io::put_decimal(at, before.move_number);
        return put_bytes(at, white_dots);
    }
    if (with_black_dots) {
        at = io::put_decimal(at, before.move_number);
        return put_bytes(at, black_dots);
    }
    return at;
}

// A SAN as the rules write it, with its piece letters as figurines.
void score_writer::write_san(const char* san, std::size_t n) {
    io::output_buffer::cursor c = out_.open_cursor(max_san_form);
    c.at = put_san(c.at, san, n, options_.letters);
    out_.close_cursor(c);
}

void score_writer::start_game() {
    if (in_game_) end_game();
    ++number_;
    in_game_ = true;
    alive_ = true;
    printing_ = false;
    from_fen_ = false;
    any_mark_ = false;
    main_plies_ = 0;
    diagram_plies_ = no_plies;
    for (kept_tag& t : tags_) t.size = 0;
    levels_[0].current = start_;
    levels_[0].before = start_;
    levels_[0].dead = false;
    depth_ = 0;
    dead_from_ = 0;
    skip_depth_ = 0;
    unopened_ = 0;
    need_number_ = true;
    after_open_ = true;
    pending_ = false;
    has_last_ = false;
    mark_count_ = 0;
    main_caption_ = caption{};
    result_ = false;
    comment_open_ = false;
}

void score_writer::tag(const event& e) {
    if (printing_) return;  // a tag after the movetext began: not the heading's
    if (pgn2pos::equal_ignoring_case(e.name, "FEN")) {
        const std::string_view fen = pgn2pos::trim_blanks(e.text);
        chess::position pos;
        const chess::fen_result result = e.truncated ? chess::fen_ok : chess::read_fen(fen, pos);
        if (e.truncated || result != chess::fen_ok) {
            message_.begin("pgn2tex", number_, e.line);
            message_.add("bad FEN tag ");
            message_.add_quoted(fen, e.truncated);
            message_.add(": ");
            message_.add(e.truncated ? "too long" : chess::fen_result_text(result));
            tell();
            alive_ = false;
            return;
        }
        levels_[0].current = pos;
        levels_[0].before = pos;
        from_fen_ = true;
        return;
    }
    if (pgn2pos::equal_ignoring_case(e.name, "Variant")) {
        const std::string_view variant = pgn2pos::trim_blanks(e.text);
        if (!pgn2pos::is_standard_variant(variant)) {
            message_.begin("pgn2tex", number_, e.line);
            message_.add("unsupported variant ");
            message_.add_quoted(variant, e.truncated);
            tell();
            alive_ = false;
        }
        return;
    }
    for (std::size_t i = 0; i < tag_count; ++i) {
        if (e.name == tag_names[i]) {
            std::memcpy(tags_[i].text, e.text.data(), e.text.size());
            tags_[i].size = e.text.size();
            return;
        }
    }
}

void score_writer::heading() {
    if (any_game_) write(options_.one_per_page ? "\\pgnnewpage\n" : "\\pgnnextgame\n");
    any_game_ = true;
    // A player: title, name, Elo in parentheses.
    auto player = [&](tag_index name, tag_index elo, tag_index title) {
        write("{");
        bool any = false;
        if (const std::string_view t = shown(tags_[title].view()); !t.empty()) {
            write_prose(t);
            any = true;
        }
        if (const std::string_view n = shown(tags_[name].view()); !n.empty()) {
            if (any) out_.put(' ');
            write_prose(n);
            any = true;
        }
        if (const std::string_view r = shown(tags_[elo].view()); !r.empty() && r != "0") {
            if (any) out_.put(' ');
            out_.put('(');
            write_text(r);
            out_.put(')');
        }
        write("}");
    };
    write("\\pgnplayers");
    player(t_white, t_white_elo, t_white_title);
    player(t_black, t_black_elo, t_black_title);
    write("\n\\pgninfo{");
    bool any = false;
    auto item = [&](std::string_view prefix, std::string_view value) {
        if (value.empty()) return;
        if (any) write(", ");
        write(prefix);
        write_prose(value);
        any = true;
    };
    item("", shown(tags_[t_event].view()));
    item("", shown(tags_[t_site].view()));
    item("\\pgnround{}", shown(tags_[t_round].view()));
    item("", shown_date(tags_[t_date].view()));
    // The result as the score's end prints it.
    if (const std::string_view result = shown(tags_[t_result].view()); !result.empty() && result != "*") {
        if (any) write(", ");
        if (!write_result(result)) write_prose(result);
    }
    write("}\n\\pgnopening{");
    any = false;
    item("", shown(tags_[t_eco].view()));
    item("", shown(tags_[t_opening].view()));
    item("", shown(tags_[t_variation].view()));
    write("}\n\\pgnannotator{");
    write_prose(shown(tags_[t_annotator].view()));
    write("}\n");
}

bool score_writer::open_score() {
    if (!alive_) return false;
    if (printing_) return true;
    printing_ = true;
    heading();
    write("\\pgnscore\n");
    after_open_ = true;
    const diagram_choice& d = options_.diagrams;
    if (d.given ? d.start : from_fen_) {
        diagram(levels_[0].current, caption{});
        diagram_plies_ = 0;
    }
    // A mark before the first move is the starting position's.
    pending_caption_ = caption{};
    pending_depth_ = 0;
    has_last_ = true;
    return true;
}

bool score_writer::chosen(const chess::position& before) const {
    const diagram_choice& d = options_.diagrams;
    if (depth_ != 0) return false;
    const bool black = before.side == chess::black;
    if (d.every != 0 && !black && before.move_number % d.every == 0) return true;
    for (std::size_t i = 0; i < d.count; ++i) {
        if (d.numbers[i] == before.move_number && d.black[i] == black) return true;
    }
    return false;
}

// The diagram of `pos`, its caption the last move's (or "the starting
// position"), with the marks of [%csl] and [%cal].
void score_writer::diagram(const chess::position& pos, const caption& c) {
    write("\n\\pgndiagram{");
    out_.put(pos.side == chess::white ? 'w' : 'b');
    write("}{");
    for (int rank = 7; rank >= 0; --rank) {
        for (int file = 0; file < 8; ++file) {
            const auto sq = static_cast<chess::square>(8 * rank + file);
            const chess::piece_kind k = pos.kind_at[sq];
            char letter = '*';
            if (k != chess::no_kind) {
                letter = chess::kind_letters[k];
                if ((pos.by_color[chess::black] >> sq) & 1) letter = static_cast<char>(letter - 'A' + 'a');
            }
            out_.put(static_cast<unsigned char>(letter));
        }
        if (rank > 0) out_.put('/');
    }
    write("}{");
    for (std::size_t i = 0; i < mark_count_; ++i) write_mark(marks_[i]);
    write("}{");
    if (c.after_move) {
        write("\\pgnafter{}");
        out_.write_decimal(c.number);
        write(c.black ? "\\pgnblack{}" : ".\\,");
        write_san(c.san, c.san_size);
    } else {
        write("\\pgnstartcaption{}");
    }
    write("}\n");
    mark_count_ = 0;
    need_number_ = true;
    after_open_ = true;
}

// A square's mark, or an arrow, in the squares of the board from a1's
// corner.
void score_writer::write_mark(const board_mark& m) {
    const int ff = m.from % 8, fr = m.from / 8;
    if (m.to == chess::no_square) {
        write("\\pgnsquare");
        out_.put(static_cast<unsigned char>(m.colour));
        out_.put('{');
        out_.write_decimal(ff);
        write("}{");
        out_.write_decimal(fr);
        out_.put('}');
        return;
    }
    const int tf = m.to % 8, tr = m.to / 8;
    const long dx = tf - ff, dy = tr - fr;
    // The arrow's length in hundredths of a square, for its direction in
    // integers (no floating point): the square root found by steps.
    long length = 1;
    while ((length + 1) * (length + 1) <= (dx * dx + dy * dy) * 10000) ++length;
    // Coordinates in tenths of a square, written as decimals.
    auto put = [&](int tenths) {
        if (tenths < 0) {
            out_.put('-');
            tenths = -tenths;
        }
        out_.write_decimal(tenths / 10);
        out_.put('.');
        out_.write_decimal(tenths % 10);
    };
    const int x1 = ff * 10 + 5, y1 = fr * 10 + 5, x2 = tf * 10 + 5, y2 = tr * 10 + 5;
    write("\\pgnarrow");
    out_.put(static_cast<unsigned char>(m.colour));
    const int values[6] = {x1, y1, (x1 + x2) / 2, (y1 + y2) / 2, x2, y2};
    for (int v : values) {
        out_.put('{');
        put(v);
        out_.put('}');
    }
    // The head: two strokes back from the end, a third of a square along
    // the arrow and a sixth to each side, in hundredths.
    auto put_hundredths = [&](long v) {
        if (v < 0) {
            out_.put('-');
            v = -v;
        }
        out_.write_decimal(v / 100);
        out_.put('.');
        out_.put(static_cast<unsigned char>('0' + v / 10 % 10));
        out_.put(static_cast<unsigned char>('0' + v % 10));
    };
    const long ux = dx * 10000 / length, uy = dy * 10000 / length;  // the direction, in hundredths
    const long tip_x = x2 * 10, tip_y = y2 * 10;
    for (int side : {1, -1}) {
        out_.put('{');
        put_hundredths(tip_x - 33 * ux / 100 - side * 17 * uy / 100);
        out_.put(',');
        put_hundredths(tip_y - 33 * uy / 100 + side * 17 * ux / 100);
        out_.put('}');
    }
}

void score_writer::flush_diagram() {
    if (!pending_) {
        mark_count_ = 0;
        return;
    }
    pending_ = false;
    // (The starting position's, when a FEN tag has shown it already.)
    if (pending_depth_ == 0 && !pending_caption_.after_move && diagram_plies_ == 0) return;
    // (The position of the pending diagram's level is still the one after
    // its move: a diagram is written before anything else is played.)
    diagram(levels_[pending_depth_].current, pending_caption_);
    if (pending_depth_ == 0) diagram_plies_ = main_plies_;
}

void score_writer::move(const event& e) {
    if (!alive_ || skip_depth_ > 0 || (!printing_ && !open_score())) return;
    level& l = levels_[depth_];
    chess::move m;
    chess::move_list candidates;
    const chess::score_move read =
        e.truncated ? chess::score_move::unreadable : chess::read_score_move(l.current, e.text, m, candidates);
    const bool pass = read == chess::score_move::pass;
    if (read != chess::score_move::move && !pass) {
        message_.begin("pgn2tex", number_, e.line);
        message_.add(chess::score_move_fault(read));
        message_.add_byte(' ');
        message_.add_quoted(e.text, e.truncated);
        message_.add(" at ");
        message_.add_decimal(l.current.move_number);
        if (depth_ == 0) {
            message_.add(l.current.side == chess::white ? "." : "...");
            alive_ = false;
        } else {
            message_.add(l.current.side == chess::white ? " in a variation." : "... in a variation.");
            skip_depth_ = 1;  // the rest of this variation
        }
        tell();
        return;
    }
    flush_diagram();
    space();
    const bool main = depth_ == 0;
    caption c;
    c.after_move = true;
    c.number = l.current.move_number;
    c.black = l.current.side == chess::black;
    if (pass) {
        c.san[0] = c.san[1] = '-';
        c.san_size = 2;
    } else {
        c.san_size = chess::write_san(l.current, candidates, m, c.san);
    }
    // The move at once: "\pgnmain{" on the main line, its number, its SAN.
    constexpr std::string_view main_open = "\\pgnmain{", null_form = "\\pgnnull{}";
    io::output_buffer::cursor out = out_.open_cursor(main_open.size() + max_number_form + max_san_form + 1);
    if (main) out.at = put_bytes(out.at, main_open);
    out.at = put_number(out.at, l.current, need_number_);
    out.at = pass ? put_bytes(out.at, null_form) : put_san(out.at, c.san, c.san_size, options_.letters);
    if (main) *out.at++ = '}';
    out_.close_cursor(out);
    // Glyphs glued to the move (e4!?), as their NAG.
    std::string_view glyphs = e.text;
    std::size_t k = glyphs.size();
    while (k > 0 && (glyphs[k - 1] == '!' || glyphs[k - 1] == '?')) --k;
    if (k < glyphs.size()) write(nag_symbol(nag_number(part(glyphs, k))));
    need_number_ = false;

    const bool diagram_chosen = chosen(l.current);
    l.before = l.current;
    if (pass) {
        chess::make_null_move(l.current);
    } else {
        chess::make_move(l.current, m);
    }
    pending_ = diagram_chosen;
    pending_caption_ = c;
    pending_depth_ = depth_;
    has_last_ = true;
    if (main) {
        ++main_plies_;
        main_caption_ = c;
    }
}

void score_writer::nag(std::string_view text) {
    if (!alive_ || skip_depth_ > 0 || !printing_) return;
    const std::uint32_t n = nag_number(text);
    const std::string_view symbol = nag_symbol(n);
    if (symbol.empty()) return;
    if (n > 6) space();
    write(symbol);
}

void score_writer::variation_start() {
    if (!alive_) return;
    if (skip_depth_ > 0) {
        ++skip_depth_;
        return;
    }
    if (!open_score()) return;
    flush_diagram();
    assert(depth_ + 1 < levels);
    level& parent = levels_[depth_];
    level& child = levels_[++depth_];
    child.current = parent.before;
    child.before = parent.before;
    child.need_number = need_number_;
    ++unopened_;  // its bracket written with what it holds first (space())
    need_number_ = true;
    has_last_ = false;
}

void score_writer::variation_end() {
    if (!alive_) return;
    if (skip_depth_ > 0 && --skip_depth_ > 0) return;
    close_variation();
}

void score_writer::close_variation() {
    assert(depth_ > 0);
    flush_diagram();
    if (unopened_ > 0) {
        --unopened_;  // nothing of it was written: nor are its brackets
        need_number_ = levels_[depth_].need_number;
    } else {
        write(depth_ == 1 ? ")" : "]");
        after_open_ = false;
        need_number_ = true;
    }
    --depth_;
    has_last_ = false;
}

void score_writer::fault(const event& e) {
    if (!alive_) return;
    message_.begin("pgn2tex", number_, e.line);
    message_.add(pgn2pos::fault_text(e.kind));
    tell();
    alive_ = false;
}

void score_writer::tell() {
    message_.bytes[message_.size++] = '\n';
    // What was printed before the fault is handed over first.
    out_.flush();
    diagnostics_.write(diagnostics_.context, reinterpret_cast<const unsigned char*>(message_.bytes), message_.size);
    any_cut_ = true;
}

void score_writer::end_game() {
    in_game_ = false;
    if (!printing_ && !open_score()) return;
    if (comment_open_) comment_end();
    skip_depth_ = 0;
    while (depth_ > 0) close_variation();
    // The result ends the score's last line, before the diagram of the last
    // move: never alone after it, or on a page of its own.
    if (result_ && alive_) {
        const std::string_view r(result_text_, result_size_);
        if (r == "1-0" || r == "0-1" || r == "1/2-1/2") {
            write(after_open_ ? "\\pgnresult{" : " \\pgnresult{");
            write_result(r);
            write("}");
        }
    }
    flush_diagram();
    const diagram_choice& d = options_.diagrams;
    if ((d.given ? d.last : !any_mark_) && diagram_plies_ != main_plies_) {
        diagram(levels_[0].current, main_caption_);
        diagram_plies_ = main_plies_;
    }
    write("\n\\pgnendscore\n");
}

// A decided game's result as books print it (1--0, 0--1, and the halves
// with an en dash), or false for any other text.
bool score_writer::write_result(std::string_view result) {
    if (result == "1-0") {
        write("1--0");
    } else if (result == "0-1") {
        write("0--1");
    } else if (result == "1/2-1/2") {
        write("\\pgnhalf--\\pgnhalf{}");
    } else {
        return false;
    }
    return true;
}

// ---- Comments -----------------------------------------------------------------

void score_writer::comment(const event& e) {
    const bool first = !comment_open_;
    comment_open_ = e.more;
    if (!in_game_ || !alive_ || skip_depth_ > 0) return;
    if (first) {
        if (!open_score()) return;
        cstate_ = cstate::text;
        comment_wrote_ = false;
        prev_blank_ = true;
        blank_ = false;
        comment_any_ = false;
        before_ = ' ';
        text_size_ = 0;
    }
    comment_bytes(e.text);
    if (!e.more) comment_end();
}

void score_writer::comment_end() {
    comment_open_ = false;
    switch (cstate_) {
        case cstate::bracket: add_text('['); break;
        case cstate::bracket_hash:
            add_text('[');
            add_text('#');
            break;
        case cstate::hash: mark(); break;
        case cstate::text:
        case cstate::command: break;  // a command left open is never printed
    }
    cstate_ = cstate::text;
    comment_text_flush(true);  // (and blanks at its end dropped)
    if (comment_wrote_) {
        need_number_ = true;
        after_open_ = false;
    }
}

void score_writer::mark() {
    const diagram_choice& d = options_.diagrams;
    if (!d.marked || !has_last_) return;
    pending_ = true;
    if (pending_depth_ == 0) any_mark_ = true;
}

// Writes the comment's text gathered so far (with `all` unset, up to the
// last whole UTF-8 character, the rest kept for the next piece).
void score_writer::comment_text_flush(bool all) {
    std::size_t n = text_size_;
    if (!all) {
        // A character cut by the piece's end waits for its last bytes.
        std::size_t back = 0;
        while (back < 3 && back < n && (static_cast<unsigned char>(text_[n - 1 - back]) & 0xC0) == 0x80) ++back;
        if (back < n) {
            const auto lead = static_cast<unsigned char>(text_[n - 1 - back]);
            const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
            if (length > back + 1) n -= back + 1;
        }
    }
    if (n > 0) {
        if (!comment_wrote_) space();
        comment_wrote_ = true;
        before_ = tex::write_prose(out_, {text_, n}, before_);
    }
    std::memmove(text_, text_ + n, text_size_ - n);
    text_size_ -= n;
}

void score_writer::comment_bytes(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        switch (cstate_) {
            case cstate::text: {
                if (c == '[') {
                    cstate_ = cstate::bracket;
                    ++i;
                    continue;
                }
                if (c == '#' && prev_blank_) {
                    cstate_ = cstate::hash;
                    ++i;
                    continue;
                }
                if (text_size_ >= text_room) comment_text_flush(false);
                // A run of plain bytes at once (its first may be a '#'
                // within a word). Line ends, tabs and every other blank
                // are spaces, as PGN wraps its lines, and a run of them is
                // one; none at the comment's ends.
                std::size_t j = i;
                do {
                    const char b = text[j];
                    if (is_blank(static_cast<unsigned char>(b))) {
                        blank_ = true;
                        prev_blank_ = true;
                        ++j;
                    } else {
                        add_text(b);
                        prev_blank_ = false;
                        ++j;
                        // The rest of the word at once, as far as the text has room.
                        if (text_size_ < text_room) {
                            const std::size_t most = text_room - text_size_;
                            const std::size_t limit = text.size() - j < most ? text.size() : j + most;
                            std::size_t w = j;
                            while (w < limit &&
                                   comment_byte_kinds.of[static_cast<unsigned char>(text[w])] == comment_word)
                                ++w;
                            std::memcpy(text_ + text_size_, text.data() + j, w - j);
                            text_size_ += w - j;
                            j = w;
                        }
                    }
                } while (j < text.size() && text[j] != '[' && text[j] != '#' && text_size_ < text_room);
                i = j;
                if (text_size_ >= text_room) comment_text_flush(false);
                continue;
            }
            case cstate::bracket:
                if (c == '%') {
                    cstate_ = cstate::command;
                    command_size_ = 0;
                    ++i;
                    continue;
                }
                if (c == '#') {
                    cstate_ = cstate::bracket_hash;
                    ++i;
                    continue;
                }
                add_text('[');
                prev_blank_ = false;
                cstate_ = cstate::text;
                continue;  // c read again as text
            case cstate::bracket_hash:
                cstate_ = cstate::text;
                if (c == ']') {
                    mark();
                    ++i;
                    continue;
                }
                add_text('[');
                add_text('#');
                prev_blank_ = false;
                continue;
            case cstate::hash:
                cstate_ = cstate::text;
                if (is_blank(static_cast<unsigned char>(c))) {
                    mark();
                    continue;
                }
                add_text('#');
                prev_blank_ = false;
                continue;
            case cstate::command: {
                // Up to its ']' at once, as far as the command has room.
                const void* close = std::memchr(text.data() + i, ']', text.size() - i);
                const std::size_t end = close != nullptr
                                            ? static_cast<std::size_t>(static_cast<const char*>(close) - text.data())
                                            : text.size();
                const std::size_t take =
                    end - i < sizeof command_ - command_size_ ? end - i : sizeof command_ - command_size_;
                std::memcpy(command_ + command_size_, text.data() + i, take);
                command_size_ += take;
                i = end;
                if (close != nullptr) {
                    command_done();
                    cstate_ = cstate::text;
                    ++i;
                }
                continue;
            }
        }
    }
    if (text_size_ >= text_room) comment_text_flush(false);
}

// A byte of a comment's text, after one space for the blanks before it
// (none before the comment's first text).
void score_writer::add_text(char c) {
    assert(text_size_ + 2 <= sizeof text_);
    if (blank_) {
        if (comment_any_) text_[text_size_++] = ' ';
        blank_ = false;
    }
    text_[text_size_++] = c;
    comment_any_ = true;
}

// A [%...] command, its text in command_: the marks of [%csl] and [%cal]
// kept for the diagram, [%clk] printed with --clocks, any other dropped.
void score_writer::command_done() {
    std::string_view c(command_, command_size_);
    std::size_t name_end = 0;
    while (name_end < c.size() && !is_blank(static_cast<unsigned char>(c[name_end]))) ++name_end;
    const std::string_view name = part(c, 0, name_end);
    std::string_view args = trim_comment_blanks(part(c, name_end));
    if (name == "clk") {
        if (!options_.clocks || args.empty()) return;
        comment_text_flush(true);
        space();
        write("\\pgnclock{");
        write_text(args);
        write("}");  // (a clock, unlike a comment's text, makes Black's move no number)
        return;
    }
    const bool squares = name == "csl";
    if (!squares && name != "cal") return;
    while (!args.empty()) {
        std::size_t end = args.find(',');
        if (end == std::string_view::npos) end = args.size();
        const std::string_view item = trim_comment_blanks(part(args, 0, end));
        args.remove_prefix(end < args.size() ? end + 1 : end);
        if (mark_count_ == max_marks || item.size() != (squares ? 3u : 5u) || !is_mark_colour(item[0])) continue;
        if (!is_square_name(part(item, 1, 2)) || (!squares && !is_square_name(part(item, 3, 2)))) continue;
        board_mark& m = marks_[mark_count_++];
        m.colour = item[0];
        m.from = static_cast<chess::square>((item[1] - 'a') + 8 * (item[2] - '1'));
        m.to = squares ? chess::no_square : static_cast<chess::square>((item[3] - 'a') + 8 * (item[4] - '1'));
    }
}

int score_writer::run() {
    if (!options_.body) write(preamble);
    for (;;) {
        const event e = reader_.next();
        switch (e.kind) {
            case event_kind::game_start: start_game(); break;
            case event_kind::tag:
                if (alive_) tag(e);
                break;
            case event_kind::move: move(e); break;
            case event_kind::result:
                if (e.text.size() <= sizeof result_text_) {
                    std::memcpy(result_text_, e.text.data(), e.text.size());
                    result_size_ = e.text.size();
                    result_ = true;
                }
                end_game();
                break;
            case event_kind::comment: comment(e); break;
            case event_kind::nag: nag(e.text); break;
            case event_kind::variation_start: variation_start(); break;
            case event_kind::variation_end: variation_end(); break;
            case event_kind::variation_too_deep:
                if (alive_ && skip_depth_ == 0 && printing_) {
                    space();
                    write("\\pgntoodeep{}");
                    need_number_ = true;
                }
                break;
            case event_kind::unreadable_tag:
            case event_kind::tag_left_open:
            case event_kind::comment_left_open:
            case event_kind::variation_left_open: fault(e); break;
            case event_kind::read_failed:
            case event_kind::end_of_input: {
                if (in_game_) end_game();
                if (!options_.body) write(postamble);
                if (io::tell_end_failure("pgn2tex", out_.flush(), reader_.read_error(), diagnostics_)) {
                    return status_io_failure;
                }
                return any_cut_ ? status_game_cut : status_done;
            }
        }
        if (out_.error() != 0) {
            io::tell_failure("pgn2tex", "write", out_.error(), diagnostics_);
            return status_io_failure;
        }
    }
}

}  // namespace

bool read_diagrams(std::string_view list, diagram_choice& out) {
    diagram_choice d;
    d.given = true;
    d.marked = false;
    if (list.empty()) return false;
    while (true) {
        std::size_t end = list.find(',');
        if (end == std::string_view::npos) end = list.size();
        const std::string_view item = part(list, 0, end);
        if (item == "marked") {
            d.marked = true;
        } else if (item == "last") {
            d.last = true;
        } else if (item == "start") {
            d.start = true;
        } else if (item == "none") {
        } else {
            std::string_view digits = item;
            const bool every = digits.starts_with("every=");
            if (every) digits.remove_prefix(6);
            const bool black = !every && digits.ends_with("...");
            if (black) digits.remove_suffix(3);
            if (!every && !black && digits.ends_with(".")) digits.remove_suffix(1);
            if (digits.empty() || digits.size() > 9) return false;
            std::uint32_t n = 0;
            for (char c : digits) {
                if (c < '0' || c > '9') return false;
                n = n * 10 + static_cast<std::uint32_t>(c - '0');
            }
            if (n == 0) return false;
            if (every) {
                d.every = n;
            } else {
                if (d.count == diagram_choice::max_numbers) return false;
                d.numbers[d.count] = n;
                d.black[d.count] = black;
                ++d.count;
            }
        }
        if (end == list.size()) break;
        list.remove_prefix(end + 1);
    }
    out = d;
    return true;
}

int run(io::byte_source input, io::byte_sink output, io::byte_sink diagnostics, const options& opts) {
    // The writer holds its buffers on the heap, not the stack.
    void* memory = std::malloc(sizeof(score_writer));
    if (memory == nullptr) {
        io::tell_failure("pgn2tex", "memory", ENOMEM, diagnostics);
        return status_io_failure;
    }
    auto* p = ::new (memory) score_writer(input, output, diagnostics, opts);
    const int status = p->run();
    p->~score_writer();
    std::free(memory);
    return status;
}

}  // namespace pgn2tex
