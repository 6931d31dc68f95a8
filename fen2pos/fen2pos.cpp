#include "fen2pos/fen2pos.h"

#include <cassert>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string_view>

#include "chess/chess.h"
#include "chess/write_fen.h"
#include "io/byte_io.h"
#include "io/failure.h"
#include "io/message.h"
#include "record/comment.h"
#include "record/no_move.h"

namespace fen2pos {

namespace {

using std::string_view;

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// The `length` bytes of `text` from `from` on, or all from `from` on:
// string_view::substr without its test that may throw, which would need
// the C++ runtime library (tests/check-release-libraries).
string_view part(string_view text, std::size_t from, std::size_t length) {
    assert(from <= text.size() && length <= text.size() - from);
    return {text.data() + from, length};
}
string_view part(string_view text, std::size_t from) { return part(text, from, text.size() - from); }

string_view trim_blanks(string_view text) {
    while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
    return text;
}

bool all_digits(string_view text) {
    if (text.empty()) return false;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

// The input's lines, each without its line feed, read through one buffer.
// A line of more than max_line bytes is passed over to its end and told as
// too long.
class line_reader {
public:
    enum class got { line, too_long, end, failed };

    explicit line_reader(io::byte_source input) : input_(input) {}

    got next(string_view& line) {
        bool skipping = false;
        for (;;) {
            const auto* start = buffer_ + begin_;
            const auto* feed = static_cast<const unsigned char*>(std::memchr(start, '\n', end_ - begin_));
            if (feed != nullptr || eof_) {
                if (feed == nullptr && begin_ == end_ && !skipping) return got::end;
                const std::size_t length = feed != nullptr ? static_cast<std::size_t>(feed - start) : end_ - begin_;
                begin_ += length + (feed != nullptr ? 1 : 0);
                ++number_;
                if (skipping || length > max_line) return got::too_long;
                line = string_view(reinterpret_cast<const char*>(start), length);
                return got::line;
            }
            if (end_ - begin_ > max_line) {
                skipping = true;  // the line is too long: what is read of it goes
                begin_ = end_ = 0;
            } else if (begin_ > 0) {
                std::memmove(buffer_, buffer_ + begin_, end_ - begin_);
                end_ -= begin_;
                begin_ = 0;
            }
            const std::ptrdiff_t n = input_.read(input_.context, buffer_ + end_, sizeof buffer_ - end_);
            if (n < 0) {
                error_ = errno;
                return got::failed;
            }
            if (n == 0) eof_ = true;
            end_ += static_cast<std::size_t>(n);
        }
    }

    // The number of the line last returned, from 1.
    std::uint64_t number() const { return number_; }
    int error() const { return error_; }

private:
    io::byte_source input_;
    std::size_t begin_ = 0, end_ = 0;
    bool eof_ = false;
    int error_ = 0;
    std::uint64_t number_ = 0;
    unsigned char buffer_[64 * 1024];
    static_assert(sizeof buffer_ > 2 * max_line);
};

// A line of diagnostics, and the input's text quoted in it: at most 100
// bytes of it, and "..." after them.
using message = io::message<512>;
constexpr std::size_t most_quoted = 100;
void add_quoted(message& m, string_view text) {
    const bool cut = text.size() > most_quoted;
    m.add_quoted(cut ? part(text, 0, most_quoted) : text, cut);
}

// A record's comment as it is gathered: a control byte becomes a space, so
// that the comment stays on its line; what passes max_comment is cut at
// the start of a character when it is written.
struct comment {
    char bytes[max_comment + 1];
    std::size_t size = 0;

    void add(string_view text) {
        const std::size_t from = size;
        add_clean(text);
        for (std::size_t i = from; i < size; ++i) {
            if (static_cast<unsigned char>(bytes[i]) < 0x20) bytes[i] = ' ';
        }
    }
    // Text written here, with no control byte (SAN, numbers).
    void add_clean(string_view text) {
        const std::size_t n = text.size() < sizeof bytes - size ? text.size() : sizeof bytes - size;
        std::memcpy(bytes + size, text.data(), n);
        size += n;
    }
    void add_part(string_view text) {
        if (size != 0) add(", ");
        add(text);
    }
    // The kept bytes: at most max_comment, none of a character cut.
    string_view text() const {
        std::size_t n = size;
        if (n > max_comment) {
            n = max_comment;
            while (n > 0 && (static_cast<unsigned char>(bytes[n]) & 0xc0) == 0x80) --n;
        }
        return {bytes, n};
    }
};

const char* move_fault(chess::san_result result) {
    switch (result) {
        case chess::san_ok: break;
        case chess::san_unreadable: return "unreadable move ";
        case chess::san_illegal: return "illegal move ";
        case chess::san_ambiguous: return "ambiguous move ";
    }
    return "";
}

// The columns of a puzzle CSV that are read, found by the header's names.
struct columns {
    int id = -1, fen = -1, moves = -1, rating = -1;
    int most() const {
        int m = id;
        if (fen > m) m = fen;
        if (moves > m) m = moves;
        if (rating > m) m = rating;
        return m;
    }
};

constexpr int max_fields = 32;  // the fields of a row read; more are not looked at

// Splits a CSV row (RFC 4180) into `fields`, a quoted field's text written
// unquoted into `scratch` (as long as the row), up to `most` fields (the
// rest not looked at): returns the number of fields split. (Whether a
// quoted field is left open at the row's end is quote_left_open's to say.)
int split_csv(string_view row, string_view* fields, char* scratch, int most = max_fields) {
    int count = 0;
    std::size_t i = 0;
    for (;;) {
        string_view field;
        if (i < row.size() && row[i] == '"') {
            char* start = scratch;
            ++i;
            for (;;) {
                if (i == row.size()) break;
                if (row[i] == '"') {
                    if (i + 1 < row.size() && row[i + 1] == '"') {
                        *scratch++ = '"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                *scratch++ = row[i++];
            }
            // Bytes between the closing quote and the comma are kept too.
            while (i < row.size() && row[i] != ',') *scratch++ = row[i++];
            field = string_view(start, static_cast<std::size_t>(scratch - start));
        } else {
            const std::size_t comma = row.find(',', i);
            const std::size_t end = comma == string_view::npos ? row.size() : comma;
            field = part(row, i, end - i);
            i = end;
        }
        if (count < max_fields) fields[count] = field;
        ++count;
        if (i >= row.size() || count == most) return count;
        ++i;  // the comma
    }
}

// Whether a quoted field is left open at the row's end: an odd number of
// quotes, since each field's quotes come in pairs ("" inside one).
bool quote_left_open(string_view row) {
    bool open = false;
    for (const char* p = row.data(); (p = static_cast<const char*>(std::memchr(p, '"', row.data() + row.size() - p)));
         ++p) {
        open = !open;
    }
    return open;
}

// One EPD operation: its opcode and up to max_operands operands (a quoted
// string without its quotes).
constexpr int max_operands = 16;
struct operation {
    string_view opcode;
    string_view operands[max_operands];
    int count = 0;
};

// Reads the operation at the start of `text`, moving past it; false when
// what stands there is no operation (an opcode begins with a letter).
bool read_operation(string_view& text, operation& op) {
    std::size_t i = 0;
    const auto skip_blanks = [&] {
        while (i < text.size() && is_blank(text[i])) ++i;
    };
    const auto is_letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    skip_blanks();
    const std::size_t start = i;
    while (i < text.size() && !is_blank(text[i]) && text[i] != ';') ++i;
    op.opcode = part(text, start, i - start);
    op.count = 0;
    if (op.opcode.empty() || !is_letter(op.opcode.front())) return false;
    for (;;) {
        skip_blanks();
        if (i == text.size()) break;
        if (text[i] == ';') {
            ++i;
            break;
        }
        string_view operand;
        if (text[i] == '"') {
            const std::size_t close = text.find('"', i + 1);
            if (close == string_view::npos) return false;
            operand = part(text, i + 1, close - i - 1);
            i = close + 1;
        } else {
            const std::size_t from = i;
            while (i < text.size() && !is_blank(text[i]) && text[i] != ';') ++i;
            operand = part(text, from, i - from);
        }
        if (op.count == max_operands) return false;
        op.operands[op.count++] = operand;
    }
    text.remove_prefix(i);
    return true;
}

bool is_comment_opcode(string_view opcode) {
    return (opcode.size() == 2 && opcode[0] == 'c' && opcode[1] >= '0' && opcode[1] <= '9');
}

// The room a record needs: a placement of 72 bytes, the side and blanks,
// a token of 10, the comment and the line feed.
constexpr std::size_t max_record = 72 + 3 + chess::max_token + 1 + max_comment + 1;
static_assert(chess::max_fen + 2 <= max_record && max_record <= io::output_buffer::capacity);

class line_converter {
public:
    line_converter(io::byte_source input, io::byte_sink output, io::byte_sink diagnostics, options opts)
        : lines_(input), out_(output), diagnostics_(diagnostics), options_(opts) {}

    int run();

private:
    // What became of a line: a record to write, or the fault that skips it
    // (told in message_).
    enum class outcome { record, skipped, bad };

    outcome fen_line(string_view line);
    outcome csv_row(string_view row);
    bool read_header(string_view line);
    outcome read_position(string_view fen);
    outcome bad_move(const char* fault, string_view text, const chess::position& pos);
    message& fault();
    void write_record();
    void tell();

    line_reader lines_;
    io::output_buffer out_;
    io::byte_sink diagnostics_;
    options options_;
    bool csv_ = false;
    columns columns_;
    std::uint64_t line_number_ = 0;  // of the line (or row) at hand
    bool any_bad_ = false;
    message message_;
    // The record being made: its position, its move (none for the no-move
    // form) and its comment.
    chess::position position_;
    chess::position solution_position_;  // a puzzle's, after its first moves
    bool has_move_ = false;
    chess::move move_;
    comment comment_;
    char row_[max_line + 1];
    string_view fields_[max_fields];  // a row's, kept here so that no row clears them
    char scratch_[max_line + 1];
};

message& line_converter::fault() {
    message_.size = 0;
    message_.add("fen2pos: line ");
    message_.add_decimal(line_number_);
    message_.add(": ");
    return message_;
}

void line_converter::tell() {
    message_.bytes[message_.size++] = '\n';
    // The records before it are handed over first, so that both streams,
    // sent to one place, keep their order.
    out_.flush();
    diagnostics_.write(diagnostics_.context, reinterpret_cast<const unsigned char*>(message_.bytes), message_.size);
    any_bad_ = true;
}

line_converter::outcome line_converter::read_position(string_view fen) {
    const chess::fen_result result = chess::read_fen(fen, position_);
    if (result == chess::fen_ok) return outcome::record;
    message& m = fault();
    m.add("bad FEN ");
    add_quoted(m, fen);
    m.add(": ");
    m.add(chess::fen_result_text(result));
    return outcome::bad;
}

// "illegal move "e2e5" at 20." for a move of the side to move in `pos`.
line_converter::outcome line_converter::bad_move(const char* what, string_view text, const chess::position& pos) {
    message& m = fault();
    m.add(what);
    add_quoted(m, text);
    m.add(" at ");
    m.add_decimal(pos.move_number);
    m.add(pos.side == chess::white ? "." : "...");
    return outcome::bad;
}

// A FEN's four fields (or six: the counters, digits only, which no EPD
// opcode is) and the EPD operations after them.
line_converter::outcome line_converter::fen_line(string_view line) {
    std::size_t i = 0, fen_end = 0;
    int fields = 0;
    // The placement, the long field, ended by memchr: at a space, or at a
    // tab before it.
    while (i < line.size() && is_blank(line[i])) ++i;
    if (i < line.size()) {
        const string_view rest = part(line, i);
        std::size_t end = rest.find(' ');
        if (end == string_view::npos) end = rest.size();
        if (const void* tab = std::memchr(rest.data(), '\t', end)) end = static_cast<const char*>(tab) - rest.data();
        i = fen_end = i + end;
        fields = 1;
    }
    for (;;) {
        while (i < line.size() && is_blank(line[i])) ++i;
        if (i == line.size()) break;
        std::size_t end = i;
        while (end < line.size() && !is_blank(line[end])) ++end;
        if (fields >= 4 && (fields >= 6 || !all_digits(part(line, i, end - i)))) break;
        fen_end = end;
        ++fields;
        i = end;
    }
    if (fields == 0) return outcome::skipped;
    if (read_position(trim_blanks(part(line, 0, fen_end))) != outcome::record) return outcome::bad;
    const string_view operations = part(line, fen_end);
    has_move_ = false;
    comment_.size = 0;
    // Three passes over the operations, for the comment's order: the
    // first checks them all, takes the best move and the id; the second
    // the comments c0-c9; the third "mate in N" and the moves to avoid.
    operation op;
    for (int pass = 0; pass < 3; ++pass) {
        string_view rest = operations;
        for (;;) {
            rest = trim_blanks(rest);
            if (rest.empty()) break;
            const string_view before = rest;
            const bool readable = read_operation(rest, op);
            const bool is_dm = readable && op.opcode == "dm";
            if (!readable || (is_dm && (op.count != 1 || !all_digits(op.operands[0])))) {
                message& m = fault();
                m.add("bad EPD operation ");
                add_quoted(m, before);
                return outcome::bad;
            }
            const bool is_am = op.opcode == "am";
            if (pass == 0 && (is_am || op.opcode == "bm")) {
                // Every move named must be a legal one; the first best
                // move is the record's.
                for (int k = 0; k < op.count; ++k) {
                    chess::move m;
                    const chess::san_result r = chess::read_san(position_, op.operands[k], m);
                    if (r != chess::san_ok) return bad_move(move_fault(r), op.operands[k], position_);
                    if (!is_am && !has_move_) {
                        move_ = m;
                        has_move_ = true;
                    }
                }
            } else if ((pass == 0 && op.opcode == "id") || (pass == 1 && is_comment_opcode(op.opcode))) {
                for (int k = 0; k < op.count; ++k) {
                    if (k == 0) {
                        comment_.add_part(op.operands[k]);
                    } else {
                        comment_.add(" ");
                        comment_.add(op.operands[k]);
                    }
                }
            } else if (pass == 2 && is_dm) {
                comment_.add_part("mate in ");
                comment_.add(op.operands[0]);
            } else if (pass == 2 && is_am) {
                for (int k = 0; k < op.count; ++k) {
                    // In SAN as the position's rules write it.
                    chess::move m;
                    chess::move_list candidates;
                    chess::read_san(position_, op.operands[k], m, candidates);
                    char san[8];
                    if (k == 0) {
                        comment_.add_part("avoid ");
                    } else {
                        comment_.add(" or ");
                    }
                    comment_.add(string_view(san, chess::write_san(position_, candidates, m, san)));
                }
            }
        }
    }
    if (has_move_) {
        // The best move as the answer, a line of one move with the
        // position's own number ("N. SAN" or "N... SAN"), after the rest
        // of the comment and ": ", as a puzzle's solution is written.
        char san[8];
        unsigned char written[record::max_number_digits + 4 + sizeof san];
        const std::size_t n = chess::write_san(position_, move_, san);
        const unsigned char* written_end = record::put_line_move(
            written, position_.move_number, position_.side == chess::white ? record::white : record::black,
            string_view(san, n), true);
        if (comment_.size != 0) comment_.add_clean(": ");
        comment_.add_clean(
            string_view(reinterpret_cast<const char*>(written), static_cast<std::size_t>(written_end - written)));
    }
    return outcome::record;
}

bool line_converter::read_header(string_view line) {
    if (line.starts_with("\xef\xbb\xbf")) line.remove_prefix(3);
    string_view fields[max_fields];
    const int count = split_csv(line, fields, scratch_);
    columns c;
    for (int k = 0; k < count && k < max_fields; ++k) {
        const string_view name = trim_blanks(fields[k]);
        if (name == "PuzzleId") c.id = k;
        if (name == "FEN") c.fen = k;
        if (name == "Moves") c.moves = k;
        if (name == "Rating") c.rating = k;
    }
    if (c.id < 0 || c.fen < 0 || c.moves < 0) return false;
    columns_ = c;
    return true;
}

// A puzzle: the position before the opponent's move, then the opponent's
// move and the solution, in UCI.
line_converter::outcome line_converter::csv_row(string_view row) {
    string_view* fields = fields_;
    const int count = split_csv(row, fields, scratch_, columns_.most() + 1);
    if (count == 1 && trim_blanks(fields[0]).empty()) return outcome::skipped;
    if (count <= columns_.most()) {
        fault().add("too few fields");
        return outcome::bad;
    }
    if (read_position(trim_blanks(fields[columns_.fen])) != outcome::record) return outcome::bad;
    string_view moves = trim_blanks(fields[columns_.moves]);
    comment_.size = 0;
    comment_.add_clean("puzzle ");
    comment_.add(trim_blanks(fields[columns_.id]));
    const string_view rating = columns_.rating >= 0 ? trim_blanks(fields[columns_.rating]) : string_view();
    if (!rating.empty()) {
        comment_.add_clean(", rating ");
        comment_.add(rating);
    }
    comment_.add_clean(": ");
    // The opponent's move is played on the position read, which is then
    // the record's; each move of the solution after it is written in SAN,
    // with the FEN's own move numbers, and played on a copy while another
    // move follows.
    chess::position& pos = solution_position_;
    int played = 0;
    const char* p = moves.data();
    const char* const end = p + moves.size();
    while (p != end) {
        const char* const start = p;
        while (p != end && !is_blank(*p)) ++p;
        const string_view text(start, static_cast<std::size_t>(p - start));
        while (p != end && is_blank(*p)) ++p;
        chess::position& at = played <= 1 ? position_ : pos;
        chess::move m;
        chess::move_list candidates;
        const chess::san_result r = chess::read_uci(at, text, m, candidates);
        if (r != chess::san_ok) return bad_move(move_fault(r), text, at);
        if (played == 0) {
            chess::make_move(position_, m);
            ++played;
            continue;
        }
        if (played == 1) move_ = m;
        // " N. SAN", " SAN" or for the first "N... SAN", as the line of
        // moves of a record's comment is written.
        char san[8];
        unsigned char written[1 + record::max_number_digits + 4 + sizeof san];
        const std::size_t n = chess::write_san(at, candidates, m, san);
        const unsigned char* written_end =
            record::put_line_move(written, at.move_number, at.side == chess::white ? record::white : record::black,
                                  string_view(san, n), played == 1);
        comment_.add_clean(
            string_view(reinterpret_cast<const char*>(written), static_cast<std::size_t>(written_end - written)));
        if (p != end) {
            if (played == 1) pos = position_;
            chess::make_move(pos, m);
        }
        ++played;
    }
    if (played < 2) {
        fault().add("no solution after the opponent's move");
        return outcome::bad;
    }
    has_move_ = true;
    return outcome::record;
}

// BOARD/ SIDE TOKEN COMMENT and a line feed; or with --normalize the FEN.
void line_converter::write_record() {
    io::output_buffer::cursor c = out_.open_cursor(max_record);
    char* p = reinterpret_cast<char*>(c.at);
    if (options_.normalize) {
        p += chess::write_fen(position_, p);
    } else {
        p += chess::write_placement(position_, p);
        *p++ = ' ';
        *p++ = position_.side == chess::white ? 'w' : 'b';
        *p++ = ' ';
        if (has_move_) {
            p = chess::write_token(move_, p);
        } else {
            std::memcpy(p, record::no_move_token.data(), record::no_move_token.size());
            p += record::no_move_token.size();
        }
        const string_view text = comment_.text();
        if (!text.empty()) {
            *p++ = ' ';
            std::memcpy(p, text.data(), text.size());
            p += text.size();
        }
    }
    *p++ = '\n';
    c.at = reinterpret_cast<unsigned char*>(p);
    out_.close_cursor(c);
}

int line_converter::run() {
    bool first = true;
    for (;;) {
        string_view line;
        const line_reader::got got = lines_.next(line);
        if (got == line_reader::got::end || got == line_reader::got::failed) break;
        line_number_ = lines_.number();
        if (got == line_reader::got::too_long) {
            fault().add("line too long");
            tell();
            continue;
        }
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (first) {
            first = false;
            if (read_header(line)) {
                csv_ = true;
                continue;
            }
            if (line.starts_with("\xef\xbb\xbf")) line.remove_prefix(3);
        }
        outcome result;
        if (csv_) {
            // A quoted field left open goes on over the next lines.
            string_view row = line;
            bool open = quote_left_open(row);
            result = outcome::record;
            if (open) {
                std::size_t size = line.size();
                std::memcpy(row_, line.data(), size);
                while (open) {
                    const line_reader::got more = lines_.next(line);
                    if (more != line_reader::got::line) {
                        if (more == line_reader::got::failed) break;
                        result = outcome::bad;
                        break;
                    }
                    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
                    if (size + 1 + line.size() > max_line) {
                        result = outcome::bad;
                        break;
                    }
                    row_[size++] = '\n';
                    std::memcpy(row_ + size, line.data(), line.size());
                    size += line.size();
                    row = string_view(row_, size);
                    open = quote_left_open(row);
                }
                if (lines_.error() != 0) break;
                if (result == outcome::bad) {
                    fault().add("quoted field left open");
                    tell();
                    continue;
                }
            }
            result = csv_row(row);
        } else {
            result = fen_line(line);
        }
        if (result == outcome::record) {
            write_record();
        } else if (result == outcome::bad) {
            tell();
        }
        if (out_.error() != 0) break;
    }
    if (io::tell_end_failure("fen2pos", out_.flush(), lines_.error(), diagnostics_)) return status_io_failure;
    return any_bad_ ? status_bad_line : status_done;
}

}  // namespace

int run(io::byte_source input, io::byte_sink output, io::byte_sink diagnostics, options opts) {
    // The converter holds its buffers on the heap, not the stack (from
    // malloc, so that a release build needs no C++ runtime library).
    void* memory = std::malloc(sizeof(line_converter));
    if (memory == nullptr) {
        io::tell_failure("fen2pos", "memory", ENOMEM, diagnostics);
        return status_io_failure;
    }
    auto* p = ::new (memory) line_converter(input, output, diagnostics, opts);
    const int status = p->run();
    p->~line_converter();
    std::free(memory);
    return status;
}

}  // namespace fen2pos
