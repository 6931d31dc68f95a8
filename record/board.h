// A record's board field decoded: the one form of a board that pos2tex's
// list writer takes and that pos2pdf-sheet reads its boards from, and the
// codes of a board field decoded one character at a time into it.
#pragma once

#include <array>
#include <cstdint>

namespace record {

// A piece's kind in the order of a side's list in a diagram, kings first and
// pawns last: the index of board::kind and of the letter tables below.
// (The rules of chess in chess/ number their kinds the other way, pawn first.)
enum list_kind : int { king = 1, queen, rook, bishop, knight, pawn };

// The letter of each kind in a piece list, by kind 1 to 6; a pawn's entry
// has a blank for its letter.
inline constexpr char piece_letters[] = " KQRBN ";

// A piece's entry in its side's list: the kind's letter, the file, the rank
// and the comma that may follow it.
using entry = std::array<unsigned char, 4>;

// A square in the order a field names them: 0 is a8, 7 is h8, 8 is a7,
// ..., 63 is h1. (The rules of chess in chess/ have their own, chess::square,
// with a1 = 0; the two meet only through a field's text, which
// chess::write_placement writes and the decoder below reads.)
using field_square = unsigned;
inline constexpr field_square no_field_square = 64;

// The square named by a file character ('a' to 'h') and a rank character
// ('1' to '8'), or no_field_square when they name none.
constexpr field_square field_square_named(unsigned char file, unsigned char rank) {
    if (file < 'a' || file > 'h' || rank < '1' || rank > '8') return no_field_square;
    return static_cast<field_square>(('8' - rank) * 8 + (file - 'a'));
}

// The entry of a piece of `kind` on `square`.
constexpr entry entry_of(int kind, field_square square) {
    return {static_cast<unsigned char>(piece_letters[kind]), static_cast<unsigned char>('a' + square % 8),
            static_cast<unsigned char>('8' - square / 8), ','};
}

// A board as the list writer takes it: each piece in a slot, 0 to 63, with
// its entry there, and the pieces' slots in board order, so that a kind's
// set of slots, lowest first, is that kind's list. A field decoded a
// character at a time has the square index as the slot; the scan of a whole
// field has the character's position in the field.
struct board {
    std::array<std::uint64_t, 7> kind;  // by kind 1 to 6: the slots of that kind's pieces, either side's
    std::uint64_t black;                // of the pieces' slots, Black's; other bits mean nothing
    unsigned nul_squares;               // squares of White's with no kind: NUL bytes in the field
    std::array<entry, 64> entries;      // by slot: each piece's entry; the others hold anything
};

// Empties `b`. Entry 63 is set too: the writer reads it for a kind with no
// pieces (a set's lowest bit is then taken as 63) and writes it over.
inline void clear(board& b) {
    b.kind = {};
    b.black = 0;
    b.nul_squares = 0;
    b.entries[63] = {};
}

enum side : int { white, black };

// The slots that hold one side's pieces where they hold pieces: Black's, or
// all the others for White.
constexpr std::uint64_t slots_of(const board& b, side of) { return of == white ? ~b.black : b.black; }

// The slots of one side's pieces.
constexpr std::uint64_t pieces_of(const board& b, side of) {
    const std::uint64_t all = b.kind[1] | b.kind[2] | b.kind[3] | b.kind[4] | b.kind[5] | b.kind[6];
    return all & slots_of(b, of);
}

// What each character of a board field stands for besides '/', which only
// closes a rank: the digits '0' to '8' a run of that many empty squares, a
// letter one piece (lowercase Black's; 's' and 'o' are a rook and a pawn
// too), and the NUL byte a square of White's with no kind.
struct square_code {
    enum meaning : unsigned char { none, run, piece, nul } what;
    unsigned char kind;  // a piece's kind, or a run's length
    bool is_black;
};

// The letters of the pieces by kind, lowercase; the ones that the scan of
// a whole field knows.
inline constexpr char code_letters[] = " kqrbnp";

constexpr std::array<square_code, 256> square_codes = [] {
    std::array<square_code, 256> table{};
    for (unsigned char n = 0; n <= 8; ++n) table['0' + n] = {square_code::run, n, false};
    auto letter = [&](char c, int kind) {
        table[static_cast<unsigned char>(c)] = {square_code::piece, static_cast<unsigned char>(kind), true};
        table[static_cast<unsigned char>(c - 'a' + 'A')] = {square_code::piece, static_cast<unsigned char>(kind),
                                                            false};
    };
    for (int kind = king; kind <= pawn; ++kind) letter(code_letters[kind], kind);
    letter('s', rook);
    letter('o', pawn);
    table[0] = {square_code::nul, 0, false};
    return table;
}();

// A board field decoded one character at a time, the way every field goes
// that the scan of a whole field declines. Only the total counts: ranks of
// unequal length pass when all eight together describe 64 squares.
struct field_decoder {
    board& into;         // cleared before the first character
    unsigned count = 0;  // squares described so far; stops growing at 65, so no field wraps it round to 64
    unsigned char unknown = 0;

    // Adds the squares that `c` describes; those past the 64th are counted,
    // not kept. Returns false, with `unknown` set, for a character that is
    // neither a code nor '/'. The reader then leaves the field untaken, so
    // the record is not counted and its message names the records before it.
    bool add(unsigned char c) {
        const square_code code = square_codes[c];
        switch (code.what) {
            case square_code::none:
                if (c == '/') return true;
                unknown = c;
                return false;
            case square_code::run: count = count + code.kind > 64 ? 65 : count + code.kind; return true;
            case square_code::piece:
                if (count < 64) {
                    const std::uint64_t slot = std::uint64_t{1} << count;
                    into.entries[count] = entry_of(code.kind, count);
                    into.kind[code.kind] |= slot;
                    if (code.is_black) into.black |= slot;
                }
                break;
            case square_code::nul:
                if (count < 64) ++into.nul_squares;
                break;
        }
        count = count < 64 ? count + 1 : 65;
        return true;
    }

    bool describes_64_squares() const { return count == 64; }
};

}  // namespace record
