#include "pos2pdf/sheet.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "io/failure.h"
#include "record/board.h"
#include "record/comment.h"
#include "record/filter.h"
#include "record/no_move.h"
#include "record/record_reader.h"
#include "tex/safe_text.h"

namespace sheet {

namespace {

using io::output_buffer;
using record::record_reader;

constexpr char program_name[] = "pos2pdf-sheet";

// ---- Records ---------------------------------------------------------------

// A board as the sheet shows it: by square in a field's order (a8 first and
// h1 last), the piece's letter (uppercase White's, lowercase Black's) or
// '*' for an empty square, which is how the style's \board takes a rank.
using letter_board = std::array<unsigned char, 64>;

// The one conversion from a decoded field to the sheet's letters.
letter_board letters_of(const record::board& b) {
    letter_board s;
    s.fill('*');
    for (int kind = record::king; kind <= record::pawn; ++kind) {
        for (std::uint64_t left = b.kind[kind]; left != 0; left &= left - 1) {
            const int square = std::countr_zero(left);
            const bool black = (b.black >> square) & 1;
            const auto letter = static_cast<unsigned char>(record::code_letters[kind]);
            s[square] = black ? letter : static_cast<unsigned char>(letter & ~0x20);
        }
    }
    return s;
}

// The bytes kept of a piece of text of any length: the first `N`, and
// whether there were more.
template <std::size_t N>
struct kept_text {
    unsigned char bytes[N];
    std::size_t size = 0;
    bool cut = false;

    void add(const unsigned char* p, std::size_t n) {
        const std::size_t room = N - size;
        const std::size_t step = n < room ? n : room;
        std::memcpy(bytes + size, p, step);
        size += step;
        if (step < n) cut = true;
    }
    std::string_view view() const { return {reinterpret_cast<const char*>(bytes), size}; }
};

// The first `n` bytes of `text`, and what follows them (`n` at most its
// size): the cuts of a view that cannot fail, so that nothing here needs
// the C++ runtime's out_of_range.
std::string_view head(std::string_view text, std::size_t n) { return {text.data(), n}; }
std::string_view past(std::string_view text, std::size_t n) {
    text.remove_prefix(n);
    return text;
}

std::string_view trim(std::string_view text) {
    while (!text.empty() && tex::is_text_blank(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
    while (!text.empty() && tex::is_text_blank(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
    return text;
}

enum side : unsigned char { white = 'w', black = 'b' };

// What the loop knows of one record.
struct record_view {
    const letter_board& board;
    side to_move;
    const record::squares& move;
    std::string_view token;    // its first token_limit bytes
    std::string_view comment;  // trimmed; its first comment_limit bytes
    bool comment_cut;
};

// The side that makes the record's move: its side character's, or for any
// other byte the colour of the piece on the from-square (White's when it
// is empty or not a square).
side side_of(unsigned char side_char, const letter_board& board, const record::squares& move) {
    if (side_char == white || side_char == black) return static_cast<side>(side_char);
    const record::field_square from = record::field_square_named(move[0], move[1]);
    return from != record::no_field_square && board[from] >= 'a' && board[from] <= 'z' ? black : white;
}

// The piece a promotion makes, from the token's text after its to-square
// ('=' and a letter, or a letter): a queen when it names none.
unsigned char promotion_letter(std::string_view token, const record::squares& move) {
    const std::size_t to = token.find(std::string_view(reinterpret_cast<const char*>(move.data()) + 2, 2), 2);
    std::string_view after = to == std::string_view::npos ? std::string_view() : past(token, to + 2);
    if (!after.empty() && after.front() == '=') after.remove_prefix(1);
    if (!after.empty()) {
        const char c = static_cast<char>(after.front() & ~0x20);
        if (c == 'Q' || c == 'R' || c == 'B' || c == 'N') return static_cast<unsigned char>(c);
    }
    return 'Q';
}

// The move in the long form, for the side that makes it: Black's after an
// ellipsis; the piece's letter (none for a pawn), the from-square, a dash
// or a cross for a capture (a pawn's diagonal step to an empty square
// included), the to-square, and a promotion's piece; castling as 0-0 or
// 0-0-0. A move whose squares are not squares is shown as its four
// characters.
void write_long_move(output_buffer& out, const record_view& r, bool with_ellipsis) {
    if (with_ellipsis && r.to_move == black) out.write("\\sheetblack{}");
    const record::field_square from = record::field_square_named(r.move[0], r.move[1]);
    const record::field_square to = record::field_square_named(r.move[2], r.move[3]);
    if (from == record::no_field_square || to == record::no_field_square) {
        tex::write_text(out, std::string_view(reinterpret_cast<const char*>(r.move.data()), r.move.size()));
        return;
    }
    const unsigned char piece = r.board[from];
    const unsigned char kind = static_cast<unsigned char>(piece & ~0x20);  // uppercase; '*' becomes no letter
    const bool home_king = (piece == 'K' && from == 60) || (piece == 'k' && from == 4);
    if (home_king && (to == from + 2 || to == from - 2)) {
        if (to > from) {
            out.write("0--0");
        } else {
            out.write("0--0--0");
        }
        return;
    }
    if (kind == 'K' || kind == 'Q' || kind == 'R' || kind == 'B' || kind == 'N') out.put(kind);
    out.write(reinterpret_cast<const char*>(r.move.data()), 2);
    const bool takes = r.board[to] != '*' || (kind == 'P' && r.move[0] != r.move[2]);
    if (takes) {
        out.write("\\sheettakes{}");
    } else {
        out.write("\\sheetto{}");
    }
    out.write(reinterpret_cast<const char*>(r.move.data()) + 2, 2);
    if ((piece == 'P' && r.move[3] == '8') || (piece == 'p' && r.move[3] == '1')) {
        out.put(promotion_letter(r.token, r.move));
    }
}

// The document's text before the first board and after the last.
void write_preamble(output_buffer& out, const options& opts) {
    out.write("\\documentclass{article}\n\\def\\SheetColumns{");
    out.put(static_cast<unsigned char>('0' + opts.columns));
    out.write("}\n\\def\\SheetPaper{");
    if (opts.size == paper::letter) {
        out.write("letter");
    } else {
        out.write("a4");
    }
    out.write("}\n\\def\\SheetCoordinates{");
    if (opts.coordinates) {
        out.write("yes");
    } else {
        out.write("no");
    }
    out.write("}\n\\usepackage{sheet}\n\\begin{document}\n\\begin{sheet}\n");
}

// The document record by record: each record's diagram with its caption
// and, before a later game's first, the game's heading; with puzzles, each
// board's number and side to move, and its answer on the answers' output.
class document_writer {
public:
    document_writer(const options& opts, output_buffer& out, output_buffer& answers)
        : opts_(opts), out_(out), answers_(answers) {}

    void write(const record_view& r) {
        record::game_move game;
        const bool from_game = record::read_game_move(r.comment, game);
        if (opts_.puzzles) {
            write_puzzle(r, from_game ? &game : nullptr);
            return;
        }
        // The sheet's start marks its first game; a heading each later one.
        if (from_game && game.game != std::string_view(last_game_.bytes, last_game_.size)) {
            if (last_game_.size != 0) {
                out_.write("\\sheetgame{");
                tex::write_text(out_, game.game);
                out_.write("}\n");
            }
            last_game_.size = game.game.size();
            std::memcpy(last_game_.bytes, game.game.data(), game.game.size());
        }
        open_diagram(r);
        if (from_game) {
            tex::write_text(out_, game.text);
        } else if (record::is_no_move(r.move)) {
            write_comment(r, false);  // a position without a move: its comment alone
        } else {
            write_comment(r, true);
            write_long_move(out_, r, true);
        }
        out_.write("}\n");
    }

    // The end of the document, and whether there were answers.
    void finish() {
        out_.write("\\end{sheet}\n");
        if (opts_.puzzles && answered_ > 0) out_.write("\\sheetanswers\n");
        out_.write("\\end{document}\n");
    }

private:
    // \sheetdiagram{SIDE}{RANKS}{ and the caption follows.
    void open_diagram(const record_view& r) {
        out_.write("\\sheetdiagram{");
        out_.put(r.to_move);
        out_.write("}{");
        for (int rank = 0; rank < 8; ++rank) {
            if (rank > 0) out_.put('/');
            out_.write(reinterpret_cast<const char*>(r.board.data()) + 8 * rank, 8);
        }
        out_.write("}{");
    }

    void write_comment(const record_view& r, bool move_follows) {
        if (r.comment.empty()) return;
        tex::write_text(out_, r.comment);
        if (r.comment_cut) out_.write("\\sheetdots{}");
        if (move_follows) out_.write("\\sheetnewline{}");
    }

    void write_puzzle(const record_view& r, const record::game_move* game) {
        ++puzzles_;
        open_diagram(r);
        out_.write_decimal(puzzles_);
        if (r.to_move == white) {
            out_.write(". White to move}\n");
        } else {
            out_.write(". Black to move}\n");
        }
        // A position without a move has no answer but its comment, if any.
        const bool no_move = game == nullptr && record::is_no_move(r.move);
        if (no_move && r.comment.empty()) return;
        ++answered_;
        // A person's comment may tell the answer: it comes with it.
        answers_.write("\\sheetanswer{");
        answers_.write_decimal(puzzles_);
        answers_.write(". ");
        if (game != nullptr) {
            tex::write_text(answers_, game->move.san);
        } else if (no_move) {
            tex::write_text(answers_, r.comment);
            if (r.comment_cut) answers_.write("\\sheetdots{}");
        } else {
            write_long_move(answers_, r, false);
            if (!r.comment.empty()) {
                answers_.write(" (");
                tex::write_text(answers_, r.comment);
                if (r.comment_cut) answers_.write("\\sheetdots{}");
                answers_.put(')');
            }
        }
        answers_.write("}\n");
    }

    const options& opts_;
    output_buffer& out_;
    output_buffer& answers_;
    struct {
        char bytes[record::max_number_digits];
        std::size_t size = 0;
    } last_game_;
    std::int64_t puzzles_ = 0;
    std::int64_t answered_ = 0;  // puzzles with an answer
};

enum class step { record, done, bad, failed };

// The rest of a line as it is kept: its first comment_limit bytes and the
// one after them, which tells whether a cut there splits a character.
using kept_rest = kept_text<comment_limit + 1>;

// Reads one record, or the end of the input: the board through the record's
// decoder, which takes what pos2tex takes.
step read_record(record_reader& in, letter_board& board, unsigned char& side_char, record::move_token& token,
                 kept_text<token_limit>& token_text, kept_rest& rest) {
    record::board b;
    record::clear(b);
    record::field_decoder decoder{b};
    switch (in.read_board_field([&](unsigned char c) { return decoder.add(c); })) {
        case record::field_result::stopped: return step::bad;
        case record::field_result::end_of_input: return in.read_error() != 0 ? step::failed : step::done;
        case record::field_result::complete: break;
    }
    if (!decoder.describes_64_squares() || b.nul_squares != 0) return step::bad;
    board = letters_of(b);
    if (in.read_side_char(side_char) == record::read_result::end_of_input) {
        return in.read_error() != 0 ? step::failed : step::bad;
    }
    token_text.size = 0;
    const auto keep_token = [&](const unsigned char* p, std::size_t n) { token_text.add(p, n); };
    if (in.read_move_token(token, keep_token) == record::read_result::end_of_input) {
        return in.read_error() != 0 ? step::failed : step::bad;
    }
    rest.size = 0;
    rest.cut = false;
    in.read_line_rest([&](const unsigned char* p, std::size_t n) { rest.add(p, n); });
    return in.read_error() != 0 ? step::failed : step::record;
}

// The comment of a rest of the line, and whether it was cut: its first
// comment_limit bytes, less the start of a character that the cut splits.
struct comment_text {
    std::string_view text;
    bool cut;
};
comment_text comment_of(const kept_rest& rest) {
    std::string_view text = rest.view();
    const bool cut = text.size() > comment_limit;
    if (cut) {
        // Back from the first byte not shown over the continuation bytes
        // (at most three) to the character's first byte, which is not shown
        // either.
        std::size_t size = comment_limit;
        for (int back = 0; back < 3 && size > 0 && (static_cast<unsigned char>(text[size]) & 0xc0) == 0x80; ++back) {
            --size;
        }
        text = head(text, size);
    }
    return {trim(text), cut};
}

// The loop: the preamble, every record through the writer, and the end of
// the document when the input ends; a bad record or a failed read or write
// stops it. Returns the exit status.
int write_document(record_reader& in, output_buffer& out, output_buffer& answers, const options& opts,
                   io::byte_sink diagnostics) {
    write_preamble(out, opts);
    document_writer sheet(opts, out, answers);
    letter_board board;
    unsigned char side_char = 0;
    record::move_token token;
    kept_text<token_limit> token_text;
    kept_rest rest;
    for (;;) {
        if (out.error() != 0 || answers.error() != 0) return status_io_failure;
        switch (read_record(in, board, side_char, token, token_text, rest)) {
            case step::record: break;
            case step::done: sheet.finish(); return status_done;
            case step::failed: return status_io_failure;
            case step::bad: {
                // pos2tex's message tells what is wrong; this one where.
                output_buffer message(diagnostics);
                message.write(program_name);
                message.write(": a bad record: line=");
                message.write_decimal(in.record_number());
                message.put('\n');
                message.flush();
                return status_bad_record;
            }
        }
        const record::squares move = record::move_squares(token);
        const comment_text comment = comment_of(rest);
        const record_view r{board, side_of(side_char, board, move), move, token_text.view(), comment.text, comment.cut};
        sheet.write(r);
    }
}

}  // namespace

int run(io::byte_source input, io::byte_sink document, io::byte_sink answers, io::byte_sink diagnostics,
        const options& opts) {
    record_reader in(input);
    output_buffer out(document);
    output_buffer answer_out(answers);
    const int status = write_document(in, out, answer_out, opts, diagnostics);
    const int out_error = out.flush();
    const int answers_error = answer_out.flush();
    if (out_error != 0 || answers_error != 0) {
        io::tell_failure(program_name, "write", out_error != 0 ? out_error : answers_error, diagnostics);
        return status_io_failure;
    }
    if (status == status_io_failure && in.read_error() != 0) {
        io::tell_failure(program_name, "read", in.read_error(), diagnostics);
    }
    return status;
}

}  // namespace sheet
