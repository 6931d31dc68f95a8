// The rules of standard chess: positions, FEN, legal moves, SAN.
//
// Plain values and free functions, no allocation, no exceptions, no state
// beyond the arguments. Squares are numbered a1 = 0, b1 = 1, ..., h1 = 7,
// a2 = 8, ..., h8 = 63 (file = sq % 8, rank = sq / 8).
//
// The functions that take a position expect a valid one: from
// start_position, from read_fen with fen_ok, or reached from one of those by
// make_move with legal moves. (A default-constructed position has no kings
// and is no such position.)
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace chess {

using square = std::uint8_t;
using bitboard = std::uint64_t;

enum color : std::uint8_t { white = 0, black = 1 };

enum piece_kind : std::uint8_t { no_kind = 0, pawn, knight, bishop, rook, queen, king };

// Castling rights, as bits.
enum castling_right : std::uint8_t {
    white_short = 1,
    white_long = 2,
    black_short = 4,
    black_long = 8,
};

constexpr square no_square = 64;

// The letter of each kind, as SAN writes it and FEN writes White's pieces
// ('?' for no_kind); FEN writes Black's in lowercase.
inline constexpr char kind_letters[8] = "?PNBRQK";

// The name of each square, its file's letter and its rank's digit ("e4").
inline constexpr auto square_names = [] {
    struct table {
        char of[64][2];
    } t{};
    for (int sq = 0; sq < 64; ++sq) {
        t.of[sq][0] = static_cast<char>('a' + sq % 8);
        t.of[sq][1] = static_cast<char>('1' + sq / 8);
    }
    return t;
}();

// Writes the name of square `sq` at `out` and returns the byte after it.
inline char* put_square_name(char* out, square sq) {
    assert(sq < 64);
    std::memcpy(out, square_names.of[sq], 2);
    return out + 2;
}

// A move of the side to move. `kind` is the moving piece, `captured` the kind
// taken (pawn for en passant, no_kind for none), `promotion` the new kind or
// no_kind. Castling is the king's move of two files (e1g1, e1c1, e8g8, e8c8).
// A move takes eight bytes, its seven fields and one unused, so that the
// generator puts each one down as one word.
struct alignas(8) move {
    square from = 0;
    square to = 0;
    piece_kind kind = no_kind;
    piece_kind captured = no_kind;
    piece_kind promotion = no_kind;
    bool en_passant = false;
    bool castling = false;

    friend bool operator==(const move&, const move&) = default;
};

// A position: the placement, the side to move, castling rights, the en
// passant target square (no_square when none), the halfmove clock and the
// move number. The en passant square is set only when the side to move has
// a legal capture there, so that two positions with the same pieces and
// rights compare equal field by field; a castling right is kept only while
// its king and rook stand on their squares.
struct position {
    bitboard by_color[2] = {};
    bitboard by_kind[7] = {};     // index 0 unused
    piece_kind kind_at[64] = {};  // no_kind on an empty square
    color side = white;
    std::uint8_t castling = 0;
    square en_passant = no_square;
    std::uint32_t halfmove_clock = 0;
    std::uint32_t move_number = 1;
};

// The standard starting position.
position start_position();

// What is wrong with a FEN record, or fen_ok.
enum fen_result : std::uint8_t {
    fen_ok = 0,
    fen_not_eight_ranks,    // the placement has not eight ranks
    fen_bad_rank_length,    // a rank does not describe 8 squares
    fen_unknown_letter,     // a character that is no piece letter or digit
    fen_bad_kings,          // not exactly one king a side
    fen_pawn_on_back_rank,  // a pawn on rank 1 or 8
    fen_bad_side,           // the side field is not w or b
    fen_opponent_in_check,  // the side not to move is in check
    fen_bad_castling,       // the castling field is not - or of KQkq (or HAha)
    fen_bad_en_passant,     // the en passant field is not - or a square
    fen_bad_counters,       // the halfmove clock or move number is not a number
    fen_too_many_pieces,    // more than 16 pieces of a side
};

// Reads a FEN record. The placement and the side are required; the castling
// rights, en passant square, halfmove clock and move number may be missing
// and then default to "- - 0 1" as far as they go. Fields are separated by
// runs of spaces and tabs, which may also lead and trail; the placement may
// end in a '/' (as in the position records); castling letters may come in
// any order, and H A h a (the rooks' files) stand for K Q k q; a move
// number 0 is read as 1; a counter has at most nine digits; anything after
// the sixth field is fen_bad_counters. A castling
// right whose king or rook is not on its square, and an en passant square
// that no pawn can take on (legally), are dropped. The first fault found
// is returned, in the order of the fields. On fen_ok `out` holds the
// position; otherwise `out` is of no use.
fen_result read_fen(std::string_view fen, position& out);

// A short English phrase for a result, such as "not eight ranks".
const char* fen_result_text(fen_result result);

// The legal moves of the side to move. A position that read_fen accepts
// (at most 16 pieces a side) has fewer than max_moves of them. Constructing a
// list leaves `moves` unwritten, so a list costs nothing until it is filled.
struct move_list {
    static constexpr int max_moves = 512;
    union {
        move moves[max_moves];
    };
    int count = 0;

    move_list() {}
};
// Fills `out` with the legal moves of `pos` (replacing what it held) in an
// order of its own, the same for the same position; each promotion is four
// moves. `out` stays valid until it is filled again, whatever happens to
// `pos`.
void legal_moves(const position& pos, move_list& out);

// Whether the side to move is in check.
bool in_check(const position& pos);

// Plays a legal move of the side to move (one from legal_moves or read_san):
// moves the piece (and for castling the rook), removes what it takes,
// promotes, and updates the side, castling rights, en passant square,
// halfmove clock and move number.
void make_move(position& pos, const move& m);

// Writes the piece placement as FEN's first field with every rank closed by
// '/', the last one too (eight '/'), into `out`, which must have room for 72
// bytes. Returns the length of the placement (at most 72); the bytes after
// it, up to the 72, may have been written over.
std::size_t write_placement(const position& pos, char* out);

// Reading a move in SAN (or one of the long forms e2e4, e2-e4, Ng1f3,
// Ng1-f3, e7e8q, exd6e.p.; any run of the suffixes + # ! ? such as !!, ?!
// or +! allowed).
enum san_result : std::uint8_t {
    san_ok = 0,
    san_unreadable,  // not a move in any notation read here
    san_illegal,     // names no legal move
    san_ambiguous,   // names more than one legal move
};
//
// Reads `text` (all of it: no blanks around it) as a move of the side to
// move. On san_ok `out` is the one legal move it names; otherwise `out` is
// unchanged. Letters: K Q R B N (P allowed) for the piece, a file, a rank or
// both to tell it from others, an optional x or : (a capture written
// without it, or a quiet move with it, still names its move), '-' only
// between two squares, the square, for a promotion =Q or Q (lowercase too),
// and e.p. after an en passant capture. A whole from-square needs no piece
// letter (e2e4, g1f3). A pawn named without its file moves straight on; a
// king's move to g or c names castling only with its from-square (Ke1g1,
// e1g1); O-O, O-O-O may be written with zeros. Without a promotion letter a
// move to the last rank names all four promotions, so it is ambiguous.
//
// This form generates only the moves that the text can name, and is the
// fast way to read a single move.
san_result read_san(const position& pos, std::string_view text, move& out);
// The same, leaving in `candidates` the legal moves of the text's piece to
// its square that were looked at (none when the text is unreadable): on
// san_ok they hold every legal move of the same kind to the same square as
// `out`, which is what write_san needs to write `out` (see below).
san_result read_san(const position& pos, std::string_view text, move& out, move_list& candidates);
// The same with the position's legal moves already generated (legal_moves
// of `pos`), for a caller that has them anyway.
san_result read_san(const position& pos, const move_list& legal, std::string_view text, move& out);

// Writes a legal move of `pos` as canonical SAN into `out`, which must have
// room for 8 bytes, and returns the number of bytes written (no NUL): the
// piece letter, the file if it tells the move from the same piece kind's
// other moves to the square, else the rank, else both; x for a capture (a
// pawn's with its file); =Q for a promotion; O-O and O-O-O; '+' for check,
// '#' for mate (whose test generates the legal replies only after a check).
//
// This form generates only the moves needed for the disambiguation, and is
// the fast way to write a single move.
std::size_t write_san(const position& pos, const move& m, char* out);
// The same with moves already generated: `legal` holds at least every legal
// move of m's kind to m's square (the legal_moves of `pos`, or the
// candidates that read_san left when it read m).
std::size_t write_san(const position& pos, const move_list& legal, const move& m, char* out);

// The number of leaf nodes of the legal move tree to `depth`.
std::uint64_t perft(const position& pos, int depth);

}  // namespace chess
