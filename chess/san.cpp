// Standard algebraic notation: a move read as the one legal move it names,
// and a legal move written canonically.
#include <cassert>

#include "chess/attacks.h"
#include "chess/bits.h"
#include "chess/chess.h"
#include "chess/internal.h"

namespace chess {

namespace {

// A piece letter of SAN: a capital (P allowed).
piece_kind kind_of_capital(char c) { return c >= 'A' && c <= 'Z' ? board::kind_of_letter[c] : no_kind; }

// A promotion's letter, in either case.
piece_kind promotion_of(char c) {
    const piece_kind k = board::kind_of_letter[c];
    return k >= knight && k <= queen ? k : no_kind;
}

bool is_file(char c) { return c >= 'a' && c <= 'h'; }
bool is_rank(char c) { return c >= '1' && c <= '8'; }
// The suffixes of check, mate and judgement (+ # ! ?), found by one look.
constexpr auto annotation_bytes = [] {
    struct table {
        bool of[256];
    } t{};
    for (unsigned char c : {'+', '#', '!', '?'}) t.of[c] = true;
    return t;
}();
bool is_annotation(char c) { return annotation_bytes.of[static_cast<unsigned char>(c)]; }

// What a move's text says about it; -1 or no_kind where it says nothing.
struct move_pattern {
    piece_kind kind = no_kind;  // no_kind: any piece (a long form with no letter)
    int from_file = -1;
    int from_rank = -1;
    int to = -1;
    piece_kind promotion = no_kind;
    bool en_passant = false;
    bool castling = false;       // O-O or O-O-O
    bool long_castling = false;  // O-O-O
};

// The forms that most moves are written in, once their suffixes are
// dropped: a pawn's step (e4), a piece's move (Nf3, Nxf3) and a pawn's
// capture (exd5), told by their length and letters. Anything else is
// declined (false, `p` untouched) and left to the whole reading below,
// which reads these forms into the same pattern.
inline __attribute__((always_inline)) bool read_common_form(std::string_view text, move_pattern& p) {
    const std::size_t n = text.size();
    if (n < 2 || n > 4 || !is_file(text[n - 2]) || !is_rank(text[n - 1])) return false;
    piece_kind kind = pawn;
    int from_file = -1;
    if (n >= 3) {
        if (n == 4 && text[1] != 'x') return false;
        kind = kind_of_capital(text[0]);
        if (kind == no_kind) {
            if (n != 4 || !is_file(text[0])) return false;
            kind = pawn;
            from_file = text[0] - 'a';
        }
    }
    p.kind = kind;
    p.from_file = from_file;
    p.to = board::square_at(text[n - 2] - 'a', text[n - 1] - '1');
    return true;
}

// Reads the text into a pattern; false when it is no move in any notation
// read here. Suffixes of check, mate and judgement are dropped first. (This
// and the other steps of reading and writing one move are inlined into
// read_san and write_san, which call each once: a move is read and written
// for every position of a game.)
inline __attribute__((always_inline)) bool read_pattern(std::string_view text, move_pattern& p) {
    std::size_t n = text.size();
    while (n > 0 && is_annotation(text[n - 1])) --n;
    text.remove_suffix(text.size() - n);
    if (read_common_form(text, p)) return true;
    if (text == "O-O" || text == "0-0" || text == "O-O-O" || text == "0-0-0") {
        p.castling = true;
        p.long_castling = text.size() == 5;
        return true;
    }
    if (text.ends_with("e.p.")) {
        p.en_passant = true;
        text.remove_suffix(4);
    }
    n = text.size();
    if (n >= 3 && promotion_of(text[n - 1]) != no_kind && (text[n - 2] == '=' || is_rank(text[n - 2]))) {
        p.promotion = promotion_of(text[n - 1]);
        text.remove_suffix(text[n - 2] == '=' ? 2 : 1);
        n = text.size();
    }
    if (n < 2 || !is_file(text[n - 2]) || !is_rank(text[n - 1])) return false;
    p.to = board::square_at(text[n - 2] - 'a', text[n - 1] - '1');
    text.remove_suffix(2);
    char separator = 0;
    if (!text.empty() && (text.back() == 'x' || text.back() == ':' || text.back() == '-')) {
        separator = text.back();
        text.remove_suffix(1);
    }
    if (!text.empty() && is_rank(text.back())) {
        p.from_rank = text.back() - '1';
        text.remove_suffix(1);
    }
    if (!text.empty() && is_file(text.back())) {
        p.from_file = text.back() - 'a';
        text.remove_suffix(1);
    }
    if (!text.empty()) {
        p.kind = kind_of_capital(text[0]);
        if (p.kind == no_kind || text.size() != 1) return false;
    }
    const bool from_square = p.from_file >= 0 && p.from_rank >= 0;
    // '-' only between two squares; 'x' after a piece or a square's part.
    if (separator == '-' && !from_square) return false;
    if (separator && p.kind == no_kind && p.from_file < 0 && p.from_rank < 0) return false;
    if (p.kind == no_kind && !from_square) {
        p.kind = pawn;
        if (p.from_rank >= 0) return false;  // "4e5" is no pawn move
    }
    return true;
}

bool matches(const move_pattern& p, const move& m) {
    if (p.castling) return m.castling && (m.to < m.from) == p.long_castling;
    if (m.to != p.to) return false;
    if (p.kind != no_kind && m.kind != p.kind) return false;
    const bool from_square = p.from_file >= 0 && p.from_rank >= 0;
    if (m.castling && !from_square) return false;  // Kg1 is not castling; Ke1g1 and e1g1 are
    if (p.from_file >= 0 && board::file_of(m.from) != p.from_file) return false;
    if (p.from_rank >= 0 && board::rank_of(m.from) != p.from_rank) return false;
    // A pawn named without its file moves straight on.
    if (p.kind == pawn && p.from_file < 0 && board::file_of(m.from) != board::file_of(m.to)) return false;
    if (p.promotion != no_kind && m.promotion != p.promotion) return false;
    if (p.en_passant && !m.en_passant) return false;
    return true;
}

// Whether the pattern names every move of its kind to its square: a
// knight's, bishop's, rook's or queen's move that says nothing more (no
// part of the from-square, no promotion, no en passant), as matches sees it.
bool names_every_move_to(const move_pattern& p) {
    return p.kind >= knight && p.kind <= queen && p.from_file < 0 && p.from_rank < 0 && p.promotion == no_kind &&
           !p.en_passant;
}

// The one move of `moves` (count of them) that the pattern names.
inline __attribute__((always_inline)) san_result find_named(const move_pattern& p, const move* moves, int count,
                                                            move& out) {
    const move* named = nullptr;
    for (int i = 0; i < count; ++i) {
        if (matches(p, moves[i])) {
            if (named) return san_ambiguous;
            named = &moves[i];
        }
    }
    if (!named) return san_illegal;
    out = *named;
    return san_ok;
}

// Writes the move's letters without the check or mate sign. `moves` holds
// at least every legal move of the same kind to the same square.
inline __attribute__((always_inline)) char* write_move_letters(const move& m, const move* moves, int count, char* p) {
    if (m.castling) {
        const char* text = board::file_of(m.to) == 6 ? "O-O" : "O-O-O";
        while (*text) *p++ = *text++;
        return p;
    }
    if (m.kind == pawn) {
        if (m.captured != no_kind) *p++ = static_cast<char>('a' + board::file_of(m.from));
    } else {
        *p++ = kind_letters[m.kind];
        // The file if it tells the move from the others, else the rank if
        // that does, else both. (A list of one holds only the move itself.)
        bool other = false, same_file = false, same_rank = false;
        for (int i = 0; count > 1 && i < count; ++i) {
            const move& o = moves[i];
            if (o.to != m.to || o.kind != m.kind || o.from == m.from) continue;
            other = true;
            same_file |= board::file_of(o.from) == board::file_of(m.from);
            same_rank |= board::rank_of(o.from) == board::rank_of(m.from);
        }
        if (other) {
            if (!same_file || same_rank) *p++ = static_cast<char>('a' + board::file_of(m.from));
            if (same_file) *p++ = static_cast<char>('1' + board::rank_of(m.from));
        }
    }
    if (m.captured != no_kind) *p++ = 'x';
    p = put_square_name(p, m.to);
    if (m.promotion != no_kind) {
        *p++ = '=';
        *p++ = kind_letters[m.promotion];
    }
    return p;
}

// '+' or '#' when the move gives check or mate.
char* write_check_sign(const position& pos, const move& m, char* p) {
    if (!board::gives_check(pos, m)) return p;
    position after = pos;
    make_move(after, m);
    *p++ = board::has_legal_move(after) ? '+' : '#';
    return p;
}

}  // namespace

san_result read_san(const position&, const move_list& legal, std::string_view text, move& out) {
    assert(legal.count >= 0 && legal.count <= move_list::max_moves);
    move_pattern p;
    if (!read_pattern(text, p)) return san_unreadable;
    return find_named(p, legal.moves, legal.count, out);
}

san_result read_san(const position& pos, std::string_view text, move& out) {
    move_list candidates;
    return read_san(pos, text, out, candidates);
}

san_result read_san(const position& pos, std::string_view text, move& out, move_list& candidates) {
    candidates.count = 0;
    move_pattern p;
    if (!read_pattern(text, p)) return san_unreadable;
    // Only the moves the pattern can name: of its kind, to its square. A
    // whole from-square without a letter names the kind that stands there.
    int to = p.to;
    piece_kind kind = p.kind;
    if (p.castling) {
        to = board::castling_rule_of(pos.side, p.long_castling).king_to;
        kind = king;
    } else if (kind == no_kind) {
        const int from = board::square_at(p.from_file, p.from_rank);
        if (!(pos.by_color[pos.side] & board::bit(from))) return san_illegal;
        kind = pos.kind_at[from];
    }
    // The moves generated are all of the pattern's kind to its square, so
    // when it names every such move, their number alone decides.
    const bool by_number = names_every_move_to(p);
    candidates.count = board::generate_moves_to(pos, candidates.moves, to, kind);
    if (by_number) {
        if (candidates.count != 1) return candidates.count == 0 ? san_illegal : san_ambiguous;
        out = candidates.moves[0];
        return san_ok;
    }
    return find_named(p, candidates.moves, candidates.count, out);
}

std::size_t write_san(const position& pos, const move_list& legal, const move& m, char* out) {
    assert(board::well_formed(pos, m) && legal.count >= 0 && legal.count <= move_list::max_moves);
    char* p = write_move_letters(m, legal.moves, legal.count, out);
    return static_cast<std::size_t>(write_check_sign(pos, m, p) - out);
}

std::size_t write_san(const position& pos, const move& m, char* out) {
    assert(board::well_formed(pos, m));
    // Another piece of the kind that may move to the square must at least
    // attack it; when none does, there is nothing to tell the move from.
    move_list rivals;
    rivals.count = 0;
    if (m.kind != pawn && m.kind != king &&
        board::attackers_of_kind(m.kind, m.to, pos.by_color[white] | pos.by_color[black],
                                 pos.by_color[pos.side] & pos.by_kind[m.kind] & ~board::bit(m.from))) {
        rivals.count = board::generate_moves_to(pos, rivals.moves, m.to, m.kind);
    }
    char* p = write_move_letters(m, rivals.moves, rivals.count, out);
    return static_cast<std::size_t>(write_check_sign(pos, m, p) - out);
}

}  // namespace chess
