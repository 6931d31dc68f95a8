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
#include "pgn2pos/pgn_reader.h"
#include "record/comment.h"

namespace pgn2pos {

namespace {

unsigned char* put_square(unsigned char* out, chess::square s) {
    return reinterpret_cast<unsigned char*>(chess::put_square_name(reinterpret_cast<char*>(out), s));
}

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
constexpr std::size_t max_record = 72 + 3 + 10 + 2 * fixed_text + 8 + 1;
// The room a --fen line needs: the FEN and the byte after it, the UCI, the
// SAN, the game number's block copied whole, the tabs and the line feed.
constexpr std::size_t max_fen_line = chess::max_fen + 1 + chess::max_uci + 8 + fixed_text + 3 + 1;
static_assert(max_record <= max_line && max_fen_line <= max_line);

// A line of diagnostics, built in place. Its capacity holds the longest:
// the words, two numbers and a tag value of 255 bytes written as \xNN each.
struct message {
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

bool equal_ignoring_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

std::string_view trim_blanks(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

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

// The text of a fault of the PGN text that the reader tells.
const char* fault_text(event_kind kind) {
    switch (kind) {
        case event_kind::unreadable_tag: return "unreadable tag";
        case event_kind::tag_left_open: return "tag left open";
        case event_kind::comment_left_open: return "comment left open";
        case event_kind::variation_left_open: return "variation left open";
        default: return "";
    }
}

class game_converter {
public:
    game_converter(io::byte_source input, place from, std::uint64_t games_before, io::byte_sink output,
                   io::byte_sink diagnostics, options opts)
        : reader_(input, from),
          out_(output),
          diagnostics_(diagnostics),
          options_(opts),
          start_(chess::start_position()) {
        game_.number = games_before;
    }

    conversion_end convert_to_end();

private:
    void start_game();
    void tag(const event& e);
    void play(const event& e);
    // Writes the record (or --fen line) of `m`, just read by play(), with
    // the candidates that read_san left beside it for writing its SAN.
    void write_record(const chess::move& m, const chess::move_list& candidates);
    void write_fen_line(const chess::move& m, const chess::move_list& candidates);
    // Starts the line about a fault of the current game at `line`; finish()
    // sends it and cuts the game.
    message& fault(std::uint64_t line);
    void finish(message& m);
    void add_move_place(message& m);

    pgn_reader reader_;
    io::output_buffer out_;
    io::byte_sink diagnostics_;
    options options_;
    const chess::position start_;  // made once, copied for each game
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
        end = put_text(io::put_decimal(end, game_.number), "\n");
    } else {
        *end++ = ' ';
        end = record::put_game_label(end, game_.number);
    }
    game_.game_length = static_cast<std::size_t>(end - game_.game_text);
    game_.move_length[chess::white] = 0;
}

message& game_converter::fault(std::uint64_t line) {
    message_.size = 0;
    message_.add("pgn2pos: game ");
    message_.add_decimal(game_.number);
    message_.add(", line ");
    message_.add_decimal(line);
    message_.add(": ");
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

void game_converter::tag(const event& e) {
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
        if (!variant.empty() && !equal_ignoring_case(variant, "Standard") &&
            !equal_ignoring_case(variant, "From Position") && !equal_ignoring_case(variant, "Regular")) {
            message& m = fault(e.line);
            m.add("unsupported variant ");
            m.add_quoted(variant, e.truncated);
            finish(m);
        }
    }
}

void game_converter::play(const event& e) {
    const char* wrong = nullptr;
    chess::move m;
    chess::move_list candidates;
    if (e.truncated) {
        wrong = "unreadable move ";
    } else {
        // Only the moves the text can concern are generated, and those of
        // the same kind to the same square are kept for writing the SAN.
        // A null move is no SAN: it is told apart only once reading fails,
        // so that a move costs no test for it.
        switch (chess::read_san(game_.position, e.text, m, candidates)) {
            case chess::san_ok: break;
            case chess::san_unreadable:
                if (e.text == "--" || e.text == "Z0") {
                    // A pass: no record, the other side to move.
                    if (chess::may_pass(game_.position)) {
                        chess::make_null_move(game_.position);
                        return;
                    }
                    wrong = "null move ";
                } else {
                    wrong = "unreadable move ";
                }
                break;
            case chess::san_illegal: wrong = "illegal move "; break;
            case chess::san_ambiguous: wrong = "ambiguous move "; break;
        }
    }
    if (wrong != nullptr) {
        message& msg = fault(e.line);
        msg.add(wrong);
        msg.add_quoted(e.text, e.truncated);
        add_move_place(msg);
        finish(msg);
        return;
    }
    if (!options_.first_only || game_.records == 0) {
        if (options_.fen) {
            write_fen_line(m, candidates);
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
    *p++ = static_cast<unsigned char>(chess::kind_letters[m.kind]);
    p = put_square(p, m.from);
    if (m.captured != chess::no_kind) {
        *p++ = 'x';
        *p++ = static_cast<unsigned char>(chess::kind_letters[m.captured]);
    }
    p = put_square(p, m.to);
    if (m.promotion != chess::no_kind) {
        *p++ = '=';
        *p++ = static_cast<unsigned char>(chess::kind_letters[m.promotion]);
    }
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

// FEN, UCI, SAN and the game number, between tabs, and a line feed.
void game_converter::write_fen_line(const chess::move& m, const chess::move_list& candidates) {
    io::output_buffer::cursor c = out_.open_cursor(max_line);
    unsigned char* p = c.at;
    p += chess::write_fen(game_.position, reinterpret_cast<char*>(p));
    *p++ = '\t';
    p += chess::write_uci(m, reinterpret_cast<char*>(p));
    *p++ = '\t';
    p += chess::write_san(game_.position, candidates, m, reinterpret_cast<char*>(p));
    *p++ = '\t';
    std::memcpy(p, game_.game_text, fixed_text);
    p += game_.game_length;
    c.at = p;
    out_.close_cursor(c);
}

conversion_end game_converter::convert_to_end() {
    for (;;) {
        const event e = reader_.next();
        switch (e.kind) {
            case event_kind::game_start: start_game(); break;
            case event_kind::tag:
                if (game_.alive) tag(e);
                break;
            case event_kind::move:
                if (game_.alive) play(e);
                break;
            case event_kind::result: break;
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
            case event_kind::read_failed:
            case event_kind::end_of_input: return {any_cut_, reader_.read_error(), out_.flush()};
        }
        if (out_.error() != 0) return {any_cut_, 0, out_.error()};
    }
}

}  // namespace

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
    if (end.write_error != 0) {
        io::tell_failure("pgn2pos", "write", end.write_error, diagnostics);
        return status_io_failure;
    }
    if (end.read_error != 0) {
        io::tell_failure("pgn2pos", "read", end.read_error, diagnostics);
        return status_io_failure;
    }
    return end.any_cut ? status_game_cut : status_done;
}

}  // namespace pgn2pos
