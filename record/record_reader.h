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
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "record/byte_io.h"
#include "record/byte_scan.h"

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
    // Chosen by index rather than by a branch: captures come and go at
    // random in a list.
    const unsigned to = t[3] == 'x' ? 5 : 3;
    return {t[1], t[2], t[to], t[to + 1]};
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

    // The common case of a board field, for loops that take it in bulk: a
    // field whose eighth '/' is already in the buffer, near enough, with
    // fewer than 64 characters before it. Then `field` gives those
    // characters, the blanks between them left out: in place when there
    // are no blanks, else gathered into `copy`. Nothing is consumed yet and
    // the result is true. Otherwise the result is false, and the field is
    // for read_board_field. Either way nothing but this buffer is read.
    using field_copy = std::array<unsigned char, 64>;
    struct whole_field {
        const unsigned char* begin;   // 64 bytes from here may be read
        std::size_t length;           // the characters before the eighth '/'
        const unsigned char* resume;  // the input after the eighth '/'
    };
    bool peek_whole_field(whole_field& field, field_copy& copy) const {
        if (end_ - next_ >= 64) {
            const byte_classes classes = classify_64(next_);
            // The slashes before the first blank.
            std::uint64_t slash = classes.slash & ((classes.blank & (0 - classes.blank)) - 1);
            for (int k = 0; k < 7; ++k) slash &= slash - 1;
            if (slash != 0) {
                const auto length = static_cast<std::size_t>(std::countr_zero(slash));
                field = {next_, length, next_ + length + 1};
                return true;
            }
            // Blanks in the field, all within the 64 bytes: its runs of
            // characters gathered into `copy`.
            std::uint64_t eighth = classes.slash;
            for (int k = 0; k < 7; ++k) eighth &= eighth - 1;
            if (eighth != 0) {
                const int stop = std::countr_zero(eighth);
                std::uint64_t data = ~classes.blank & ((std::uint64_t{1} << stop) - 1);
                std::size_t kept = 0;
                while (data != 0) {
                    const int start = std::countr_zero(data);
                    const int run = std::countr_one(data >> start);  // below 64: bit 63 is clear
                    std::memcpy(copy.data() + kept, next_ + start, static_cast<std::size_t>(run));
                    kept += static_cast<std::size_t>(run);
                    data &= ~(((std::uint64_t{1} << run) - 1) << start);
                }
                field = {copy.data(), kept, next_ + stop + 1};
                return true;
            }
        }
        // A field over more than 64 bytes, or the end of the buffer near:
        // gather the characters one by one, within a few lines' reach.
        const unsigned char* p = next_;
        const unsigned char* limit = end_ - next_ > 256 ? next_ + 256 : end_;
        std::size_t kept = 0;
        unsigned slashes = 0;
        while (p != limit) {
            const unsigned char c = *p++;
            copy[kept] = c;
            kept += is_blank(c) ? 0 : 1;
            slashes += c == '/' ? 1 : 0;
            if (slashes == 8) {
                field = {copy.data(), kept - 1, p};
                return true;
            }
            if (kept == copy.size()) return false;
        }
        return false;
    }
    // Consumes the field that peek_whole_field gave, and its eighth '/'; the
    // record number grows by one.
    void take_whole_field(const whole_field& field) {
        next_ = field.resume;
        ++record_number_;
    }

    // The commonest record of all: a board field with no blanks in it, its
    // side character and its move token, on one line and within 64 bytes,
    // which are classified once for all of them, and the line feed that ends
    // the line in the buffer.
    struct whole_record {
        whole_field field;  // in place: 64 bytes from field.begin may be read
        unsigned char side;
        squares move;  // move_squares of the token
        const unsigned char* resume;  // the input after the line feed
    };

    // Hands `visit` the whole records that follow one another from here, as
    // peek_whole_field and read_plain_rest would give them, for as long as
    // it returns true; the one it returns false for is not consumed. Each
    // record taken counts as a board field read. Stops at the first record
    // that is not whole, or that comes too near the end of the buffer.
    // Returns the number taken.
    template <class Visitor>
    std::size_t take_whole_records(Visitor&& visit) {
        const unsigned char* p = next_;
        std::size_t taken = 0;
        whole_record record;
        // 64 bytes to look at, and 8 more for a token that starts at the last.
        while (end_ - p >= 64 + 8 && find_whole_record(p, end_, record) && visit(record)) {
            p = record.resume;
            ++taken;
        }
        next_ = p;
        record_number_ += static_cast<std::int64_t>(taken);
        return taken;
    }

    // The common case of the rest of a record, for loops that take it in
    // bulk: the side character, a move token that ends within the next 64
    // bytes, and the rest of its line, all in the buffer. Then it reads them
    // as read_side_char, read_move_token and skip_line_rest would, and the
    // result is true. Otherwise nothing is consumed and the result is false.
    bool read_plain_rest(unsigned char& side, move_token& token) {
        // 64 bytes to look at, and 8 more for a token that starts at the last.
        if (end_ - next_ < 64 + 8) return false;
        const byte_classes classes = classify_64(next_);
        const std::uint64_t data = ~classes.blank;
        const std::uint64_t after_side = data & (data - 1);  // data after the side character
        if (after_side == 0) return false;
        const int token_start = std::countr_zero(after_side);
        const std::uint64_t ends = classes.blank & (~std::uint64_t{0} << token_start);
        if (ends == 0) return false;
        const int token_end = std::countr_zero(ends);

        side = next_[std::countr_zero(data)];
        const int kept = token_end - token_start < 7 ? token_end - token_start : 7;
        const std::uint64_t word = load_word(next_ + token_start) & ((std::uint64_t{1} << (8 * kept)) - 1);
        for (unsigned i = 0; i < move_token::kept; ++i) {
            token.first[i] = static_cast<unsigned char>(word >> (8 * i));
        }
        // The rest of the line starts with the blank after the token.
        const std::uint64_t line_end = classes.line_feed & (~std::uint64_t{0} << token_end);
        if (line_end != 0) {
            next_ += std::countr_zero(line_end) + 1;
        } else {
            next_ += 64;
            skip_line_rest();
        }
        return true;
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
        if (end_ - next_ >= 8) {
            // A token of up to seven characters, all in the buffer: its kept
            // positions are the bytes of one word before the first blank.
            std::uint64_t word = load_word(next_);
            if (const std::uint64_t blank = blank_bytes_of(word)) {
                const auto length = static_cast<unsigned>(std::countr_zero(blank)) / 8;
                word &= ((blank & (0 - blank)) >> 7) - 1;  // the bytes before the blank
                for (unsigned i = 0; i < move_token::kept; ++i) {
                    token.first[i] = static_cast<unsigned char>(word >> (8 * i));
                }
                next_ += length;
                return read_result::found;
            }
        }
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
        if (next_ != end_ && *next_ == '\n') {
            ++next_;
            return;
        }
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
    // The whole record at `p`, if there is one, its line ending before
    // `end`; 72 bytes from p may be read.
    static bool find_whole_record(const unsigned char* p, const unsigned char* end, whole_record& record) {
        const byte_classes classes = classify_64(p);
        std::uint64_t slash = classes.slash & ((classes.blank & (0 - classes.blank)) - 1);
        for (int k = 0; k < 7; ++k) slash &= slash - 1;
        if (slash == 0) return false;
        const int length = std::countr_zero(slash);  // below the first blank
        if (length == 63) return false;
        record.field = {p, static_cast<std::size_t>(length), p + length + 1};
        if (find_rest(p, classes, length + 1, end, record)) return true;
        // A long field: the rest of the record in the next 64 bytes.
        const unsigned char* rest = p + length + 1;
        return end - rest >= 64 + 8 && find_rest(rest, classify_64(rest), 0, end, record);
    }

    // The side character, the move token and the end of the line, all on
    // one line, from byte `start` of the 64 bytes at `p`, which `classes`
    // describes. The line may end further on, before `end`.
    static bool find_rest(const unsigned char* p, const byte_classes& classes, int start,
                          const unsigned char* end, whole_record& record) {
        // The record ends at its first line feed, and the next one starts
        // after it. Everything else is checked against that, so that finding
        // the next record waits for little but this one's line feed.
        const int line_end = std::countr_zero(classes.line_feed);  // 64 when it is further on
        const std::uint64_t before_line_end = line_end < 64 ? (std::uint64_t{1} << line_end) - 1 : ~std::uint64_t{0};
        const std::uint64_t data = ~classes.blank & before_line_end & (~std::uint64_t{0} << start);
        const std::uint64_t after_side = data & (data - 1);
        if (after_side == 0) return false;
        const int token_start = std::countr_zero(after_side);
        // A blank ends the token, at line_end at the latest.
        const std::uint64_t token_ends = classes.blank & (~std::uint64_t{0} << token_start);
        if (token_ends == 0) return false;
        const int token_end = std::countr_zero(token_ends);

        record.side = p[std::countr_zero(data)];
        // The token's first seven positions as the bytes of a word, NUL
        // past its end; then move_squares on them.
        const int kept = token_end - token_start < 7 ? token_end - token_start : 7;
        const std::uint64_t word = load_word(p + token_start) & ((std::uint64_t{1} << (8 * kept)) - 1);
        const unsigned to = (word >> 24 & 0xff) == 'x' ? 5 : 3;
        const std::uint64_t move = (word >> 8 & 0xffff) | (word >> (8 * to) & 0xffff) << 16;
        for (unsigned i = 0; i < 4; ++i) record.move[i] = static_cast<unsigned char>(move >> (8 * i));
        if (line_end < 64) {
            record.resume = p + line_end + 1;
            return true;
        }
        // A longer line, with a comment after the move.
        const void* lf = std::memchr(p + 64, '\n', static_cast<std::size_t>(end - (p + 64)));
        if (lf == nullptr) return false;
        record.resume = static_cast<const unsigned char*>(lf) + 1;
        return true;
    }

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
