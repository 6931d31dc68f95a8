// The reader of position records, shared by pos2tex and pos2fen.
//
// A record is a board field (non-blank characters, blanks allowed between
// them, closed by its eighth '/'), a side character, a move token (a run of
// non-blank characters) and the rest of its line, which is discarded. The
// reader hands these over one call at a time, in that order, and counts the
// board fields read completely: the record number.
//
// Nothing here has a length limit or allocates: a token keeps only the
// positions that the move squares are taken from, and the rest of a line is
// skipped a block at a time.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "record/byte_io.h"

namespace record {

// Space, tab, line feed, vertical tab, form feed and carriage return.
constexpr std::array<bool, 256> blank_bytes = [] {
    std::array<bool, 256> table{};
    for (unsigned char c : {' ', '\t', '\n', '\v', '\f', '\r'}) table[c] = true;
    return table;
}();

constexpr bool is_blank(unsigned char c) { return blank_bytes[c]; }

enum class field_result {
    complete,      // the eighth '/' was read; the record number has grown by one
    end_of_input,  // the input ended before the eighth '/'
    stopped,       // the visitor asked to stop at the character it was handed
};

enum class read_result { found, end_of_input };

// The positions of a move token that are ever looked at, 0 to 6. Positions
// past the token's end read as NUL.
struct move_token {
    static constexpr std::size_t kept = 7;
    unsigned char first[kept];
};

// From-file, from-rank, to-file, to-rank.
using squares = std::array<unsigned char, 4>;

// Positions 1 and 2 are the from-square; the to-square is at 5 and 6 when
// position 3 is a lowercase 'x', and at 3 and 4 otherwise.
constexpr squares move_squares(const move_token& token) {
    const unsigned char* t = token.first;
    if (t[3] == 'x') return {t[1], t[2], t[5], t[6]};
    return {t[1], t[2], t[3], t[4]};
}

class record_reader {
public:
    static constexpr std::size_t capacity = 64 * 1024;

    explicit record_reader(byte_source source) : source_(source) {}
    record_reader(const record_reader&) = delete;
    record_reader& operator=(const record_reader&) = delete;

    // Hands `visit` every non-blank character of one board field, the first
    // seven '/' included and the eighth not. `visit(c)` returns false to stop
    // at c; nothing after c has been read then.
    template <class Visitor>
    field_result read_board_field(Visitor&& visit) {
        const unsigned char* p = next_;
        const unsigned char* end = end_;
        int slashes = 0;
        for (;;) {
            if (p == end) {
                if (!refill()) return field_result::end_of_input;
                p = next_;
                end = end_;
            }
            unsigned char c = *p++;
            if (is_blank(c)) continue;
            if (c == '/' && ++slashes == 8) {
                next_ = p;
                ++record_number_;
                return field_result::complete;
            }
            if (!visit(c)) {
                next_ = p;
                return field_result::stopped;
            }
        }
    }

    // The next non-blank character; exactly one is consumed after the blanks.
    read_result read_side_char(unsigned char& side) {
        if (!skip_blanks()) return read_result::end_of_input;
        side = *next_++;
        return read_result::found;
    }

    // The next run of non-blank characters. The blank that ends it is left
    // in the input.
    read_result read_move_token(move_token& token) {
        if (!skip_blanks()) return read_result::end_of_input;
        std::memset(token.first, 0, sizeof token.first);
        std::size_t length = 0;
        for (;;) {
            const unsigned char* p = next_;
            const unsigned char* end = end_;
            while (p != end && !is_blank(*p)) {
                if (length < move_token::kept) token.first[length++] = *p;
                ++p;
            }
            next_ = p;
            if (p != end || !refill()) return read_result::found;
        }
    }

    // Consumes everything up to and including the next line feed, or to the
    // end of the input.
    void skip_line_rest() {
        for (;;) {
            auto n = static_cast<std::size_t>(end_ - next_);
            if (const void* lf = std::memchr(next_, '\n', n)) {
                next_ = static_cast<const unsigned char*>(lf) + 1;
                return;
            }
            next_ = end_;
            if (!refill()) return;
        }
    }

    // Board fields read completely so far.
    std::int64_t record_number() const { return record_number_; }

    // The errno of a failed read, or 0. A failed read ends the input as far
    // as the calls above are concerned; the loop asks here to tell the two
    // apart.
    int read_error() const { return error_; }

private:
    // Leaves next_ at a non-blank character; false at the end of the input.
    bool skip_blanks() {
        for (;;) {
            while (next_ != end_) {
                if (!is_blank(*next_)) return true;
                ++next_;
            }
            if (!refill()) return false;
        }
    }

    // Reads the next block. False, and for good, at the end of the input or
    // after a failed read.
    bool refill();

    byte_source source_;
    const unsigned char* next_ = buffer_;
    const unsigned char* end_ = buffer_;
    std::int64_t record_number_ = 0;
    bool ended_ = false;
    int error_ = 0;
    unsigned char buffer_[capacity];
};

}  // namespace record
