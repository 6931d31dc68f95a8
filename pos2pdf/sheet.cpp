#include "pos2pdf/sheet.h"

#include <algorithm>
#include <array>
#include <cassert>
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

// A square named by a file and a rank character, as its index in a
// letter_board, or -1 when they name none.
int square_index(unsigned char file, unsigned char rank) {
    const record::field_square square = record::field_square_named(file, rank);
    return square == record::no_field_square ? -1 : static_cast<int>(square);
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

side other(side s) { return s == white ? black : white; }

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

// ---- Moves on the board -------------------------------------------------------

// A record's move as the board shows it: its letter_board (indices in
// `squares`), and what it does besides moving one piece there.
enum class move_kind { none, plain, castles_short, castles_long, en_passant, promotion };
struct board_move {
    move_kind kind = move_kind::none;  // none: the token names no two squares
    int from = -1, to = -1;
};

// The one reading of a move on a board that the captions and the board
// after it share: a king two files from its home square castles, a pawn
// that steps diagonally to an empty square takes en passant, and a pawn
// that reaches the last rank promotes.
board_move move_on(const letter_board& board, const record::squares& move) {
    board_move m;
    m.from = square_index(move[0], move[1]);
    m.to = square_index(move[2], move[3]);
    if (m.from < 0 || m.to < 0) return {};
    const unsigned char piece = board[m.from];
    const bool home_king = (piece == 'K' && m.from == 60) || (piece == 'k' && m.from == 4);
    if (home_king && m.to == m.from + 2) {
        m.kind = move_kind::castles_short;
    } else if (home_king && m.to == m.from - 2) {
        m.kind = move_kind::castles_long;
    } else if ((piece == 'P' && m.to < 8) || (piece == 'p' && m.to >= 56)) {
        m.kind = move_kind::promotion;
    } else if ((piece == 'P' || piece == 'p') && m.from % 8 != m.to % 8 && board[m.to] == '*') {
        m.kind = move_kind::en_passant;
    } else {
        m.kind = move_kind::plain;
    }
    return m;
}

// The piece a promotion makes, from the token's text after its to-square
// ('=' and a letter, or a letter), uppercase: 0 when it names none.
unsigned char promotion_letter(std::string_view token, const record::squares& move) {
    const std::size_t to = token.find(std::string_view(reinterpret_cast<const char*>(move.data()) + 2, 2), 2);
    std::string_view after = to == std::string_view::npos ? std::string_view() : past(token, to + 2);
    if (!after.empty() && after.front() == '=') after.remove_prefix(1);
    if (!after.empty()) {
        const char c = static_cast<char>(after.front() & ~0x20);
        if (c == 'Q' || c == 'R' || c == 'B' || c == 'N') return static_cast<unsigned char>(c);
    }
    return 0;
}

// The board after the move: a promotion that names no piece makes a queen.
letter_board board_after(const letter_board& board, const board_move& m, unsigned char promotion) {
    letter_board after = board;
    if (m.kind == move_kind::none) return after;
    const unsigned char piece = board[m.from];
    const bool black_piece = piece >= 'a' && piece <= 'z';
    after[m.to] = piece;
    after[m.from] = '*';
    switch (m.kind) {
        case move_kind::castles_short: after[m.from + 1] = after[m.from + 3], after[m.from + 3] = '*'; break;
        case move_kind::castles_long: after[m.from - 1] = after[m.from - 4], after[m.from - 4] = '*'; break;
        case move_kind::en_passant: after[(m.from / 8) * 8 + m.to % 8] = '*'; break;
        case move_kind::promotion: {
            const unsigned char letter = promotion != 0 ? promotion : 'Q';
            after[m.to] = black_piece ? static_cast<unsigned char>(letter | 0x20) : letter;
            break;
        }
        case move_kind::none:
        case move_kind::plain: break;
    }
    return after;
}

// ---- Notation -------------------------------------------------------------------

// A piece's letter in a move: a figurine, or the letter itself.
void write_piece(output_buffer& out, unsigned char letter, bool figurines) {
    if (figurines) {
        out.write("\\sheetfig{");
        out.put(letter);
        out.put('}');
    } else {
        out.put(letter);
    }
}

// Moves as the record's comments write them (record/comment.h: a game's
// move, "N. SAN", or a line of moves, "20... Bc5 21. Nf6+ gxf6", whose
// bytes are digits, dots, blanks and SAN's): the pieces' letters as
// figurines where asked. Castling is the letter O, as in SAN.
void write_moves(output_buffer& out, std::string_view moves, bool figurines) {
    for (const char c : moves) {
        if (c == 'K' || c == 'Q' || c == 'R' || c == 'B' || c == 'N') {
            write_piece(out, static_cast<unsigned char>(c), figurines);
        } else {
            tex::write_text(out, std::string_view(&c, 1));
        }
    }
}

// The number of a move as read (at most max_number_digits digits).
std::uint64_t number_of(std::string_view digits) {
    std::uint64_t n = 0;
    for (const char c : digits) n = n * 10 + static_cast<std::uint64_t>(c - '0');
    return n;
}

// One move of a line of moves, as the comments' writer puts it: after a
// blank unless it is the first, with its number when it is White's or the
// first.
void write_line_move(output_buffer& out, const record::numbered_move& move, bool first, bool figurines) {
    unsigned char bytes[1 + record::max_number_digits + 4 + record::max_san];
    const unsigned char* end = record::put_line_move(bytes, number_of(move.number), move.mover, move.san, first);
    write_moves(out, std::string_view(reinterpret_cast<const char*>(bytes), end - bytes), figurines);
}

// Whether a text is a line of moves, whole.
bool is_line_of_moves(std::string_view comment) {
    record::numbered_move move{};
    for (bool any = false;; any = true) {
        switch (record::read_line_move(comment, move)) {
            case record::line_step::move: break;
            case record::line_step::end: return any;
            case record::line_step::bad: return false;
        }
    }
}

// A puzzle's solution in a comment: the comment whole, or what follows its
// first ": " after which a line of moves stands to the end (as in fen2pos's
// "puzzle ID, rating R: LINE"), and the label before it.
struct solution {
    std::string_view label, line;
};
bool find_solution(std::string_view comment, solution& out) {
    if (is_line_of_moves(comment)) {
        out = {{}, comment};
        return true;
    }
    for (std::size_t at = comment.find(": "); at != std::string_view::npos; at = comment.find(": ", at + 1)) {
        if (is_line_of_moves(past(comment, at + 2))) {
            out = {head(comment, at), past(comment, at + 2)};
            return true;
        }
    }
    return false;
}

// The move in the long form, for the side that makes it: Black's after an
// ellipsis; the piece's letter (none for a pawn), the from-square, a dash
// or a cross for a capture (en passant included), the to-square, and a
// promotion's piece (a queen where the token names none); castling as O-O or O-O-O, as in SAN. A move whose
// letter_board are not letter_board is shown as its four characters.
void write_long_move(output_buffer& out, const record_view& r, bool with_ellipsis, bool figurines) {
    if (with_ellipsis && r.to_move == black) out.write("\\sheetblack{}");
    const board_move m = move_on(r.board, r.move);
    switch (m.kind) {
        case move_kind::none:
            tex::write_text(out, std::string_view(reinterpret_cast<const char*>(r.move.data()), r.move.size()));
            return;
        case move_kind::castles_short: out.write("O-{}O"); return;
        case move_kind::castles_long: out.write("O-{}O-{}O"); return;
        default: break;
    }
    const unsigned char kind = static_cast<unsigned char>(r.board[m.from] & ~0x20);  // '*' becomes no letter
    if (kind == 'K' || kind == 'Q' || kind == 'R' || kind == 'B' || kind == 'N') write_piece(out, kind, figurines);
    out.write(reinterpret_cast<const char*>(r.move.data()), 2);
    if (r.board[m.to] != '*' || m.kind == move_kind::en_passant) {
        out.write("\\sheettakes{}");
    } else {
        out.write("\\sheetto{}");
    }
    out.write(reinterpret_cast<const char*>(r.move.data()) + 2, 2);
    if (m.kind == move_kind::promotion) {
        const unsigned char piece = promotion_letter(r.token, r.move);
        write_piece(out, piece != 0 ? piece : 'Q', figurines);
    }
}

// Text in a PDF string of the document's metadata: UTF-16BE in hex
// digits, after the byte order mark (so that nothing of it is TeX or PDF
// syntax); a run of blanks as one space, any other control character and
// any byte that is not valid UTF-8 as the replacement character.
void write_pdf_text(output_buffer& out, std::string_view text) {
    constexpr char hex[] = "0123456789ABCDEF";
    const auto put_unit = [&](unsigned unit) {
        for (int shift = 12; shift >= 0; shift -= 4) out.put(static_cast<unsigned char>(hex[(unit >> shift) & 0xf]));
    };
    out.write("<FEFF");
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* const end = p + text.size();
    while (p != end) {
        char32_t code = *p;
        std::size_t length = 1;
        if (tex::is_text_blank(*p)) {
            while (p + length != end && tex::is_text_blank(p[length])) ++length;
            code = ' ';
        } else if (*p >= 0x80) {
            const tex::decoded d = tex::decode_utf8(p, end);
            code = d.code == 0 ? 0xfffd : d.code;
            length = d.length;
        } else if (*p < 0x20 || *p == 0x7f) {
            code = 0xfffd;
        }
        if (code >= 0x10000) {
            put_unit(0xd800 + ((code - 0x10000) >> 10));
            put_unit(0xdc00 + ((code - 0x10000) & 0x3ff));
        } else {
            put_unit(code);
        }
        p += length;
    }
    out.put('>');
}

// The document's text before the first board.
void write_preamble(output_buffer& out, const options& opts) {
    assert(opts.columns >= 0 && opts.columns <= 4);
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
    out.write("}\n");
    if (!opts.board.empty()) {
        // The option's own digits, checked by valid_board_width.
        assert(valid_board_width(opts.board));
        out.write("\\def\\SheetBoard{");
        out.write(opts.board.data(), opts.board.size());
        out.write("cm}\n");
    }
    if (opts.each) out.write("\\def\\SheetEach{yes}\n");
    if (!opts.title.empty()) {
        out.write("\\def\\SheetTitle{");
        tex::write_text(out, opts.title);
        out.write("}\n\\pdfinfo{/Title ");
        write_pdf_text(out, opts.title);
        out.write("}\n");
    }
    out.write("\\usepackage{sheet}\n\\begin{document}\n\\begin{sheet}\n");
}

// The chess font's glyph for a square: its piece's letter on a light
// square, the letter of the same piece on a dark one, '0' and 'Z' for
// the empty ones.
unsigned char glyph_of(unsigned char piece, bool dark) {
    if (piece == '*') return dark ? 'Z' : '0';
    if (!dark) return piece;
    const bool black_piece = piece >= 'a' && piece <= 'z';
    unsigned char g = 0;
    switch (piece & ~0x20) {
        case 'K': g = 'J'; break;
        case 'Q': g = 'L'; break;
        case 'R': g = 'S'; break;
        case 'B': g = 'A'; break;
        case 'N': g = 'M'; break;
        default: g = 'O'; break;
    }
    return black_piece ? static_cast<unsigned char>(g | 0x20) : g;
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
        const bool new_game = !from_game || game.game != last_game_.view();
        if (new_game) close_game();
        if (from_game && new_game) {
            last_game_.size = 0;
            last_game_.add(reinterpret_cast<const unsigned char*>(game.game.data()), game.game.size());
        }
        if (opts_.puzzles) {
            write_puzzle(r, from_game ? &game : nullptr, new_game);
            return;
        }
        if (from_game && new_game) {
            out_.write("\\sheetgame{");
            tex::write_text(out_, game.game);
            out_.write("}\n");
        }
        const board_move m = move_on(r.board, r.move);
        const unsigned char promotion = from_game ? promotion_of_san(game.move.san) : promotion_letter(r.token, r.move);
        if (opts_.after) {
            write_board(board_after(r.board, m, promotion), other(r.to_move), m);
            out_.write("\\sheetafter{}");
        } else {
            write_board(r.board, r.to_move, m);
        }
        if (from_game) {
            write_moves(out_, game.text, figurines());
        } else if (record::is_no_move(r.move)) {
            write_comment(r, false);  // a position without a move: its comment alone
        } else {
            write_comment(r, true);
            write_long_move(out_, r, true, figurines());
        }
        out_.write("}\n");
        // The position after a game's last move: shown when the next record
        // is not the game's.
        final_.shown = from_game && !opts_.after;
        if (final_.shown) {
            final_.board = board_after(r.board, m, promotion);
            final_.to_move = other(r.to_move);
            final_.move = m;
            final_.caption.size = 0;
            final_.caption.add(reinterpret_cast<const unsigned char*>(game.text.data()), game.text.size());
        }
    }

    // The end of the document, and whether there were answers.
    void finish() {
        close_game();
        out_.write("\\end{sheet}\n");
        if (opts_.puzzles && answered_ > 0) out_.write("\\sheetanswers\n");
        out_.write("\\end{document}\n");
    }

private:
    bool figurines() const { return !opts_.letters; }

    // The piece a promotion in SAN makes ("b8=Q+"): 0 when it names none.
    static unsigned char promotion_of_san(std::string_view san) {
        const std::size_t equals = san.find('=');
        return equals == std::string_view::npos || equals + 1 == san.size()
                   ? 0
                   : static_cast<unsigned char>(san[equals + 1]);
    }

    // \sheetdiagram{SIDE}{VIEW}{ROWS}{MARKS}{ and the caption follows:
    // VIEW w with White at the bottom, b with Black; ROWS the glyphs of the
    // eight rows as shown, top first; MARKS the from- and to-square's column
    // and row as shown (four digits from 0, the top left square's), or
    // nothing.
    void write_board(const letter_board& board, side to_move, const board_move& m) {
        const bool flipped = opts_.bottom == view::black || (opts_.bottom == view::mover && to_move == black);
        const auto shown = [&](int square) { return flipped ? 63 - square : square; };
        out_.write("\\sheetdiagram{");
        out_.put(to_move);
        out_.write(flipped ? "}{b}{" : "}{w}{");
        for (int at = 0; at < 64; ++at) {
            if (at > 0 && at % 8 == 0) out_.put('/');
            const int square = shown(at);
            out_.put(glyph_of(board[square], (square / 8 + square % 8) % 2 == 1));
        }
        out_.write("}{");
        if (m.kind != move_kind::none) {
            for (const int square : {m.from, m.to}) {
                out_.put(static_cast<unsigned char>('0' + shown(square) % 8));
                out_.put(static_cast<unsigned char>('0' + shown(square) / 8));
            }
        }
        out_.write("}{");
    }

    void write_comment(const record_view& r, bool move_follows) {
        if (r.comment.empty()) return;
        tex::write_text(out_, r.comment);
        if (r.comment_cut) out_.write("\\sheetdots{}");
        if (move_follows) out_.write("\\sheetnewline{}");
    }

    // What follows a game's last record: its final position, or, for a
    // puzzle, the end of its answer.
    void close_game() {
        if (final_.shown) {
            write_board(final_.board, final_.to_move, final_.move);
            out_.write("\\sheetafter{}");
            write_moves(out_, final_.caption.view(), figurines());
            out_.write("}\n");
            final_.shown = false;
        }
        if (answer_open_) {
            answers_.write("}\n");
            answer_open_ = false;
        }
        last_game_.size = 0;
    }

    // A puzzle: a game's first record, or any other record. The answer is
    // the game's line, every record of it, with the move numbers where a
    // book has them: Black's first move and each of White's.
    void write_puzzle(const record_view& r, const record::game_move* game, bool new_game) {
        if (game != nullptr && !new_game) {
            write_line_move(answers_, game->move, false, figurines());
            return;
        }
        ++puzzles_;
        write_board(r.board, r.to_move, board_move{});
        out_.write("\\sheetpuzzle{");
        out_.write_decimal(puzzles_);
        out_.write(r.to_move == white ? "}{w}}\n" : "}{b}}\n");
        // A position without a move has no answer but its comment, if any.
        const bool no_move = game == nullptr && record::is_no_move(r.move);
        if (no_move && r.comment.empty()) return;
        ++answered_;
        answers_.write("\\sheetanswer{");
        answers_.write_decimal(puzzles_);
        answers_.write("}{");
        if (game != nullptr) {
            write_line_move(answers_, game->move, true, figurines());
            answer_open_ = true;
            return;
        }
        // A comment that carries a line of moves has the solution, with
        // what labels it after it; a position without a move has its
        // comment; any other comment comes with the record's move.
        solution found;
        if (!r.comment_cut && find_solution(r.comment, found)) {
            write_moves(answers_, found.line, figurines());
            if (!found.label.empty()) {
                answers_.write(" (");
                tex::write_text(answers_, found.label);
                answers_.put(')');
            }
        } else if (no_move) {
            tex::write_text(answers_, r.comment);
            if (r.comment_cut) answers_.write("\\sheetdots{}");
        } else {
            write_long_move(answers_, r, true, figurines());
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
    kept_text<record::max_number_digits> last_game_;  // the game of the last record; empty after one of no game
    // The position after the last record's move, while it may be a game's last.
    struct {
        bool shown = false;
        letter_board board;
        side to_move = white;
        board_move move;
        kept_text<2 * record::max_number_digits + 16> caption;  // the move, "N. SAN"
    } final_;
    bool answer_open_ = false;  // a game's answer takes the moves of its records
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

bool valid_board_width(std::string_view cm) {
    std::size_t digits = 0, decimals = 0;
    bool point = false;
    unsigned whole = 0;
    for (const char c : cm) {
        if (c == '.' && !point && digits > 0) {
            point = true;
        } else if (c >= '0' && c <= '9' && !point && digits < 2) {
            whole = whole * 10 + static_cast<unsigned>(c - '0');
            ++digits;
        } else if (c >= '0' && c <= '9' && point && decimals < 2) {
            ++decimals;
            if (whole == 20 && c != '0') return false;
        } else {
            return false;
        }
    }
    return digits > 0 && (!point || decimals > 0) && whole >= 2 && whole <= 20;
}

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
