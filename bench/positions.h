// Deterministic lists of position records, the same bytes for the same count
// and seed on every machine: the input of the benchmarks.
//
// Each record has both kings and 2 to 30 other pieces on random squares,
// written as a board field with runs of empty squares as digits, a side
// character and a move token of one of the side's pieces: Pe2e4 for a move
// to an empty square, Bb5xNc6 for a capture. Some records carry a comment
// after the move, and some are spread over several lines.
#pragma once

#include <cstdint>
#include <cstring>

namespace bench {

// splitmix64: small, fast, and fixed by its own definition, not by a library.
struct random_bits {
    std::uint64_t state;
    std::uint64_t next() {
        std::uint64_t z = (state += 0x9e3779b97f4a7c15ULL);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        return z ^ (z >> 31);
    }
    // 0 to n - 1; the bias of a 64-bit modulo is of no matter here.
    unsigned below(unsigned n) { return static_cast<unsigned>(next() % n); }
};

inline const char* const comments[] = {
    "good move",
    "!",
    "?!",
    "the only move",
    "{ a quiet position }",
    "; from a correspondence game",
    "white to play and win",
    "mate in three",
    "from the 1927 tournament book, round 7",
    "(=)",
};

// Index 0 is a8, 63 is h1.
inline char file_of(unsigned index) { return static_cast<char>('a' + index % 8); }
inline char rank_of(unsigned index) { return static_cast<char>('8' - index / 8); }
inline bool is_white(char piece) { return piece >= 'A' && piece <= 'Z'; }
inline char upper(char piece) { return is_white(piece) ? piece : static_cast<char>(piece - 'a' + 'A'); }

// `out` takes the bytes with put(char) and put(const char*).
template <class Output>
void write_record(random_bits& random, Output& out) {
    char board[64];
    std::memset(board, 0, sizeof board);

    auto empty_square = [&](bool pawn) {
        for (;;) {
            unsigned index = random.below(64);
            if (board[index] != 0) continue;
            if (pawn && (index < 8 || index >= 56)) continue;
            return index;
        }
    };
    board[empty_square(false)] = 'K';
    board[empty_square(false)] = 'k';
    static const char others[] = "QRRBBNNPPPPPPPPqrrbbnnpppppppp";
    const unsigned extra = 2 + random.below(29);
    for (unsigned i = 0; i < extra; ++i) {
        char piece = others[random.below(sizeof others - 1)];
        board[empty_square(upper(piece) == 'P')] = piece;
    }

    // Over several lines now and then: a line end after some ranks, and the
    // side character or the move on a line of its own.
    const bool spread = random.below(20) == 0;
    for (unsigned rank = 0; rank < 8; ++rank) {
        unsigned run = 0;
        for (unsigned file = 0; file < 8; ++file) {
            char piece = board[rank * 8 + file];
            if (piece == 0) {
                ++run;
                continue;
            }
            if (run > 0) out.put(static_cast<char>('0' + run));
            run = 0;
            out.put(piece);
        }
        if (run > 0) out.put(static_cast<char>('0' + run));
        out.put('/');
        if (spread && rank < 7 && random.below(3) == 0) out.put(random.below(2) ? "\n" : "\n  ");
    }

    const bool white_moves = random.below(2) == 0;
    out.put(spread && random.below(2) ? '\n' : ' ');
    out.put(white_moves ? 'w' : 'b');
    out.put(spread && random.below(2) ? "\n\t" : " ");

    unsigned from;
    do from = random.below(64);
    while (board[from] == 0 || is_white(board[from]) != white_moves);
    unsigned to;
    do to = random.below(64);
    while (to == from || (board[to] != 0 && (is_white(board[to]) == white_moves || upper(board[to]) == 'K')));
    out.put(upper(board[from]));
    out.put(file_of(from));
    out.put(rank_of(from));
    if (board[to] != 0) {
        out.put('x');
        out.put(upper(board[to]));
    }
    out.put(file_of(to));
    out.put(rank_of(to));

    if (random.below(4) == 0) {
        out.put(' ');
        out.put(comments[random.below(sizeof comments / sizeof comments[0])]);
    }
    out.put('\n');
}

template <class Output>
void write_positions(Output& out, unsigned long long count, std::uint64_t seed) {
    random_bits random{seed};
    for (unsigned long long i = 0; i < count; ++i) write_record(random, out);
}

}  // namespace bench
