#include "pgn2pos/convert_games.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string_view>

#include "chess/chess.h"
#include "chess/null_move.h"
#include "chess/write_fen.h"
#include "io/byte_io.h"
#include "io/failure.h"
#include "pgn2pos/game_message.h"
#include "pgn2pos/pgn_reader.h"
#include "record/comment.h"
#include "record/no_move.h"

namespace pgn2pos {

namespace {

unsigned char* put_text(unsigned char* out, std::string_view text) {
    std::memcpy(out, text.data(), text.size());
    return out + text.size();
}

// The texts of the game and move numbers are kept in blocks of this size,
// copied whole into the record: " game " and 20 digits and ", ", or 10
// digits and "... ".
constexpr std::size_t fixed_text = 32;

// The room a record needs: a placement of 72 bytes, the side, a token of 10,
// the two number blocks copied whole, a SAN of 8, and the line feed.
constexpr std::size_t max_record = 72 + 3 + chess::max_token + 2 * fixed_text + 8 + 1;
// The room a --fen line needs: the FEN and the byte after it, the UCI, the
// SAN, the game number's block copied whole, the tabs and the line feed.
constexpr std::size_t max_fen_line = chess::max_fen + 1 + chess::max_uci + 8 + fixed_text + 3 + 1;
static_assert(max_record <= max_line && max_fen_line <= max_line);
// A --fen line with every column of --tags, each value of the most bytes
// the reader keeps, and the header line, fit in line_room; that fits in the
// output buffer.
static_assert(max_line + max_tags * (1 + pgn_reader::max_tag_value) <= io::output_buffer::capacity);
static_assert(sizeof "fen\tuci\tsan\tgame\n" <= max_line && pgn_reader::max_tag_name < pgn_reader::max_tag_value);

// The game being read: its number, its current position, and whether it is
// still being played or was cut short.
struct game {
    std::uint64_t number = 0;
    chess::position position;
    bool alive = false;  // no fault found in it yet
    std::uint64_t records = 0;
    // " game G, " (or for --fen "G" and a line feed) and then, for the last
    // move number written, "N. " and "N... " (white's and black's), each in
    // a block copied whole (its length counts); move_length[white] is 0
    // until a number is written.
    unsigned char game_text[fixed_text] = {};
    std::size_t game_length = 0;
    std::uint32_t move_number = 0;
    unsigned char move_text[2][fixed_text] = {};
    std::size_t move_length[2] = {};
};

// The names of --tags's list (checked by tag_list_ok), in their order.
struct tag_names {
    std::string_view names[max_tags];
    std::size_t count = 0;
};

// The name before the first comma of a list, at `comma` (npos: none).
// (Not substr, which may throw and so needs the C++ runtime library.)
std::string_view first_name(std::string_view list, std::size_t comma) {
    return {list.data(), comma == std::string_view::npos ? list.size() : comma};
}

tag_names split_tag_list(std::string_view list) {
    tag_names t;
    while (!list.empty() && t.count < max_tags) {
        const std::size_t comma = list.find(',');
        t.names[t.count++] = first_name(list, comma);
        if (comma == std::string_view::npos) break;
        list.remove_prefix(comma + 1);
    }
    return t;
}

bool is_tag_name_byte(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

// The values of the game's tags that --tags names, one column each, and
// the text of all the columns once made: a tab and the value for each (a
// tab or line end in it a space), then the line feed.
struct tag_columns {
    std::size_t length[max_tags] = {};
    char value[max_tags][pgn_reader::max_tag_value];
    bool made = false;
    std::size_t text_length = 0;
    unsigned char text[max_tags * (1 + pgn_reader::max_tag_value) + 1];
};

class game_converter {
public:
    game_converter(io::byte_source input, place from, std::uint64_t games_before, io::byte_sink output,
                   io::byte_sink diagnostics, options opts)
        : reader_(input, from),
          out_(output),
          diagnostics_(diagnostics),
          options_(opts),
          room_(line_room(opts)),
          start_(chess::start_position()),
          header_(opts.fen && opts.header && from.offset == 0) {
        game_.number = games_before;
        if (opts.fen) names_ = split_tag_list(opts.tags);
    }

    conversion_end convert_to_end();

private:
    void start_game();
    void tag(const event& e);
    void play(const event& e);
    // Writes the record (or --fen line) of `m`, just read by play(), with
    // the candidates that read_san left beside it for writing its SAN.
    void write_record(const chess::move& m, const chess::move_list& candidates);
    // (Made twice, without --tags's columns and with them.)
    template <bool with_tags>
    void write_fen_line(const chess::move& m, const chess::move_list& candidates);
    void write_header();
    void keep_tag_value(const event& e);
    void make_tag_text();
    // With --first, at the end of a game read whole without a move: its
    // starting position in the no-move form (or --fen line).
    void end_game();
    // Starts the line about a fault of the current game at `line`; finish()
    // sends it and cuts the game.
    message& fault(std::uint64_t line);
    void finish(message& m);
    void add_move_place(message& m);

    pgn_reader reader_;
    io::output_buffer out_;
    io::byte_sink diagnostics_;
    options options_;
    const std::size_t room_;       // line_room(options_)
    const chess::position start_;  // made once, copied for each game
    const bool header_;            // the first line names the columns
    tag_names names_;              // of --tags's columns
    tag_columns columns_;          // the game's values for them
    game game_;
    message message_;
    bool any_cut_ = false;
};

void game_converter::start_game() {
    ++game_.number;
    game_.position = start_;
    game_.alive = true;
    game_.records = 0;
    unsigned char* end = game_.game_text;
    if (options_.fen) {
        // With --tags, the line feed follows the columns.
        end = io::put_decimal(end, game_.number);
        if (names_.count == 0) end = put_text(end, "\n");
        for (std::size_t i = 0; i < names_.count; ++i) columns_.length[i] = 0;
        columns_.made = false;
    } else {
        *end++ = ' ';
        end = record::put_game_label(end, game_.number);
    }
    game_.game_length = static_cast<std::size_t>(end - game_.game_text);
    game_.move_length[chess::white] = 0;
}

message& game_converter::fault(std::uint64_t line) {
    message_.begin("pgn2pos", game_.number, line);
    return message_;
}

void game_converter::finish(message& m) {
    m.bytes[m.size++] = '\n';
    // The records before the fault are handed over first, so that both
    // streams, sent to one place, keep their order.
    out_.flush();
    diagnostics_.write(diagnostics_.context, reinterpret_cast<const unsigned char*>(m.bytes), m.size);
    game_.alive = false;
    any_cut_ = true;
}

// " at 12." or " at 12..." for the move about to be played.
void game_converter::add_move_place(message& m) {
    m.add(" at ");
    m.add_decimal(game_.position.move_number);
    m.add(game_.position.side == chess::white ? "." : "...");
}

// The value of a tag that a column names, for each such column (names
// compared in any case, as the reader compares them).
void game_converter::keep_tag_value(const event& e) {
    for (std::size_t i = 0; i < names_.count; ++i) {
        if (!equal_ignoring_case(e.name, names_.names[i])) continue;
        std::memcpy(columns_.value[i], e.text.data(), e.text.size());
        columns_.length[i] = e.text.size();
        columns_.made = false;
    }
}

void game_converter::make_tag_text() {
    unsigned char* p = columns_.text;
    for (std::size_t i = 0; i < names_.count; ++i) {
        *p++ = '\t';
        for (std::size_t k = 0; k < columns_.length[i]; ++k) {
            const char c = columns_.value[i][k];
            *p++ = static_cast<unsigned char>(c == '\t' || c == '\n' || c == '\r' ? ' ' : c);
        }
    }
    *p++ = '\n';
    columns_.text_length = static_cast<std::size_t>(p - columns_.text);
    columns_.made = true;
}

void game_converter::tag(const event& e) {
    if (names_.count != 0) keep_tag_value(e);
    if (equal_ignoring_case(e.name, "FEN")) {
        const std::string_view fen = trim_blanks(e.text);
        chess::position pos;
        const chess::fen_result result = e.truncated ? chess::fen_ok : chess::read_fen(fen, pos);
        if (e.truncated || result != chess::fen_ok) {
            message& m = fault(e.line);
            m.add("bad FEN tag ");
            m.add_quoted(fen, e.truncated);
            m.add(": ");
            m.add(e.truncated ? "too long" : chess::fen_result_text(result));
            finish(m);
            return;
        }
        game_.position = pos;
    } else if (equal_ignoring_case(e.name, "Variant")) {
        const std::string_view variant = trim_blanks(e.text);
        if (!is_standard_variant(variant)) {
            message& m = fault(e.line);
            m.add("unsupported variant ");
            m.add_quoted(variant, e.truncated);
            finish(m);
        }
    }
}

void game_converter::play(const event& e) {
    chess::move m;
    chess::move_list candidates;
    // Only the moves the text can concern are generated, and those of the
    // same kind to the same square are kept for writing the SAN.
    const chess::score_move read =
        e.truncated ? chess::score_move::unreadable : chess::read_score_move(game_.position, e.text, m, candidates);
    if (read == chess::score_move::pass) {
        // No record, the other side to move.
        chess::make_null_move(game_.position);
        return;
    }
    if (read != chess::score_move::move) {
        message& msg = fault(e.line);
        msg.add(chess::score_move_fault(read));
        msg.add_byte(' ');
        msg.add_quoted(e.text, e.truncated);
        add_move_place(msg);
        finish(msg);
        return;
    }
    if (!options_.first_only || game_.records == 0) {
        if (options_.fen) {
            if (names_.count == 0) {
                write_fen_line<false>(m, candidates);
            } else {
                write_fen_line<true>(m, candidates);
            }
        } else {
            write_record(m, candidates);
        }
    }
    ++game_.records;
    chess::make_move(game_.position, m);
}

// BOARD/ SIDE TOKEN game G, N. SAN (or N... SAN), and a line feed.
void game_converter::write_record(const chess::move& m, const chess::move_list& candidates) {
    const chess::position& pos = game_.position;
    io::output_buffer::cursor c = out_.open_cursor(max_line);
    unsigned char* p = c.at;
    p += chess::write_placement(pos, reinterpret_cast<char*>(p));
    *p++ = ' ';
    *p++ = pos.side == chess::white ? 'w' : 'b';
    *p++ = ' ';
    p = reinterpret_cast<unsigned char*>(chess::write_token(m, reinterpret_cast<char*>(p)));
    std::memcpy(p, game_.game_text, fixed_text);
    p += game_.game_length;
    // Both sides' texts made at once, when the number changes: once a move.
    if (game_.move_length[chess::white] == 0 || game_.move_number != pos.move_number) {
        unsigned char* white_text = game_.move_text[chess::white];
        unsigned char* black_text = game_.move_text[chess::black];
        const auto digits = static_cast<std::size_t>(io::put_decimal(white_text, pos.move_number) - white_text);
        std::memcpy(black_text, white_text, 10);  // a number has at most 10 digits
        game_.move_length[chess::white] =
            static_cast<std::size_t>(record::put_number_mark(white_text + digits, record::white) - white_text);
        game_.move_length[chess::black] =
            static_cast<std::size_t>(record::put_number_mark(black_text + digits, record::black) - black_text);
        game_.move_number = pos.move_number;
    }
    std::memcpy(p, game_.move_text[pos.side], fixed_text);
    p += game_.move_length[pos.side];
    p += chess::write_san(pos, candidates, m, reinterpret_cast<char*>(p));
    *p++ = '\n';
    c.at = p;
    out_.close_cursor(c);
}

// FEN, UCI, SAN, the game number and the --tags columns, between tabs, and
// a line feed.
template <bool with_tags>
void game_converter::write_fen_line(const chess::move& m, const chess::move_list& candidates) {
    if (with_tags && !columns_.made) make_tag_text();
    io::output_buffer::cursor c = out_.open_cursor(with_tags ? room_ : max_line);
    unsigned char* p = c.at;
    p += chess::write_fen(game_.position, reinterpret_cast<char*>(p));
    *p++ = '\t';
    p += chess::write_uci(m, reinterpret_cast<char*>(p));
    *p++ = '\t';
    p += chess::write_san(game_.position, candidates, m, reinterpret_cast<char*>(p));
    *p++ = '\t';
    std::memcpy(p, game_.game_text, fixed_text);
    p += game_.game_length;
    if (with_tags) {
        std::memcpy(p, columns_.text, columns_.text_length);
        p += columns_.text_length;
    }
    c.at = p;
    out_.close_cursor(c);
}

// fen, uci, san, game and the tags' names as given, between tabs.
void game_converter::write_header() {
    io::output_buffer::cursor c = out_.open_cursor(room_);
    unsigned char* p = put_text(c.at, "fen\tuci\tsan\tgame");
    for (std::size_t i = 0; i < names_.count; ++i) {
        *p++ = '\t';
        p = put_text(p, names_.names[i]);
    }
    *p++ = '\n';
    c.at = p;
    out_.close_cursor(c);
}

// BOARD/ SIDE -0000 game G, or with --fen the FEN, 0000 for the move and an
// empty SAN.
void game_converter::end_game() {
    if (!options_.first_only || !game_.alive || game_.records != 0) return;
    const chess::position& pos = game_.position;
    const bool with_tags = options_.fen && names_.count != 0;
    if (with_tags && !columns_.made) make_tag_text();
    io::output_buffer::cursor c = out_.open_cursor(with_tags ? room_ : max_line);
    unsigned char* p = c.at;
    if (options_.fen) {
        p += chess::write_fen(pos, reinterpret_cast<char*>(p));
        p = put_text(p, "\t0000\t\t");
        std::memcpy(p, game_.game_text, fixed_text);
        p += game_.game_length;
        if (with_tags) {
            std::memcpy(p, columns_.text, columns_.text_length);
            p += columns_.text_length;
        }
    } else {
        p += chess::write_placement(pos, reinterpret_cast<char*>(p));
        *p++ = ' ';
        *p++ = pos.side == chess::white ? 'w' : 'b';
        *p++ = ' ';
        p = put_text(p, record::no_move_token);
        *p++ = ' ';
        p = record::put_game_label(p, game_.number) - 2;  // "game G", without the ", " before a move
        *p++ = '\n';
    }
    c.at = p;
    out_.close_cursor(c);
}

conversion_end game_converter::convert_to_end() {
    if (header_) write_header();
    for (;;) {
        const event e = reader_.next();
        switch (e.kind) {
            case event_kind::game_start:
                end_game();
                start_game();
                break;
            case event_kind::tag:
                if (game_.alive) tag(e);
                break;
            case event_kind::move:
                if (game_.alive) play(e);
                break;
            case event_kind::result:
            case event_kind::comment:  // (given by a reader with annotations only)
            case event_kind::nag:
            case event_kind::variation_start:
            case event_kind::variation_end:
            case event_kind::variation_too_deep: break;
            case event_kind::unreadable_tag:
            case event_kind::tag_left_open:
            case event_kind::comment_left_open:
            case event_kind::variation_left_open:
                if (game_.alive) {
                    message& m = fault(e.line);
                    m.add(fault_text(e.kind));
                    finish(m);
                }
                break;
            case event_kind::read_failed: return {any_cut_, reader_.read_error(), out_.flush()};
            case event_kind::end_of_input: end_game(); return {any_cut_, reader_.read_error(), out_.flush()};
        }
        if (out_.error() != 0) return {any_cut_, 0, out_.error()};
    }
}

}  // namespace

bool tag_list_ok(std::string_view list) {
    std::size_t names = 0;
    for (;;) {
        const std::size_t comma = list.find(',');
        const std::string_view name = first_name(list, comma);
        if (name.empty() || name.size() > pgn_reader::max_tag_name || ++names > max_tags) return false;
        for (char c : name) {
            if (!is_tag_name_byte(c)) return false;
        }
        if (comma == std::string_view::npos) return true;
        list.remove_prefix(comma + 1);
    }
}

std::size_t line_room(const options& opts) {
    if (!opts.fen || opts.tags.empty()) return max_line;
    return max_line + split_tag_list(opts.tags).count * (1 + pgn_reader::max_tag_value);
}

std::size_t workspace_size() { return sizeof(game_converter); }

conversion_end convert_games_in(void* workspace, io::byte_source input, place from, std::uint64_t games_before,
                                io::byte_sink output, io::byte_sink diagnostics, options opts) {
    auto* p = ::new (workspace) game_converter(input, from, games_before, output, diagnostics, opts);
    const conversion_end end = p->convert_to_end();
    p->~game_converter();
    return end;
}

conversion_end convert_games(io::byte_source input, place from, std::uint64_t games_before, io::byte_sink output,
                             io::byte_sink diagnostics, options opts) {
    // The converter holds two 64 KiB buffers: on the heap, not the stack
    // (from malloc, so that a release build needs no C++ runtime library:
    // tests/check-release-libraries).
    void* memory = std::malloc(workspace_size());
    if (memory == nullptr) return {false, 0, 0, true};
    const conversion_end end = convert_games_in(memory, input, from, games_before, output, diagnostics, opts);
    std::free(memory);
    return end;
}

int settle(conversion_end end, io::byte_sink diagnostics) {
    if (end.out_of_memory) {
        io::tell_failure("pgn2pos", "memory", ENOMEM, diagnostics);
        return status_io_failure;
    }
    if (io::tell_end_failure("pgn2pos", end.write_error, end.read_error, diagnostics)) return status_io_failure;
    return end.any_cut ? status_game_cut : status_done;
}

}  // namespace pgn2pos
