// Sets of squares as the bits of a bitboard, for the files of chess/ only:
// the few operations on them that every rule is written with.
#pragma once

#include <bit>
#include <cassert>

#include "chess/chess.h"

namespace chess::board {

// The set of the one square `sq`.
constexpr bitboard bit(int sq) {
    assert(sq >= 0 && sq < 64);
    return bitboard{1} << sq;
}

// The lowest square of a set that is not empty (a1 = 0 first).
constexpr int lowest_square(bitboard b) {
    assert(b != 0);
    return std::countr_zero(b);
}

// The highest square of a set that is not empty.
constexpr int highest_square(bitboard b) {
    assert(b != 0);
    return 63 - std::countl_zero(b);
}

// Removes the lowest square from a set that is not empty.
constexpr void drop_lowest(bitboard& b) {
    assert(b != 0);
    b &= b - 1;
}

// Removes the lowest square from a set that is not empty and returns it:
// the step of every walk over a set, `for (b = ...; b;) use(pop_lowest(b));`.
// A walk that may stop at the square it looks at steps after the look
// instead, `for (b = ...; b; drop_lowest(b)) if (test(lowest_square(b)))
// return ...;`: the set is cleared only when the walk goes on, which keeps
// such a loop (attacked's, gives_check's) an instruction or two shorter.
constexpr int pop_lowest(bitboard& b) {
    const int sq = lowest_square(b);
    drop_lowest(b);
    return sq;
}

// Whether the set holds two squares or more.
constexpr bool more_than_one(bitboard b) { return (b & (b - 1)) != 0; }

// The number of squares in `b`, by adding bits in parallel (a popcount
// instruction is not part of the baseline this is built for).
constexpr int count_bits(bitboard b) {
    b = b - ((b >> 1) & 0x5555555555555555ULL);
    b = (b & 0x3333333333333333ULL) + ((b >> 2) & 0x3333333333333333ULL);
    b = (b + (b >> 4)) & 0x0f0f0f0f0f0f0f0fULL;
    return static_cast<int>((b * 0x0101010101010101ULL) >> 56);
}

}  // namespace chess::board
