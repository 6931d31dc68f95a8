// The reader of position records, shared by pos2tex and pos2fen.
//
// A record is a board field (non-blank characters, blanks allowed between
// them, closed by its eighth '/'), a side character, a move token (a run of
// non-blank characters) and the rest of its line, which is discarded. The
// reader hands these over in that order and counts the board fields read
// completely: the record number.
//
// Each call finds what it reads from 64 bytes of the input buffer at once
// when it can (the masks of byte_scan.h), and otherwise, or near the end of
// the buffer, a character at a time; both ways give the same result. Nothing
// here has a length limit or allocates: a token keeps only the positions
// that the move squares are taken from, and the rest of a line is skipped a
// block at a time.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "io/byte_io.h"
#include "record/byte_scan.h"

namespace record {

enum class field_result {
    complete,      // the eighth '/' was read; the record number has grown by one
    end_of_input,  // the input ended before the eighth '/'
    stopped,       // the visitor asked to stop at the character it was handed
};

enum class read_result { found, end_of_input };

// What read_record_rest found missing, if anything.
enum class rest_result {
    complete,  // the side character, the token and the rest of the line were read
    no_side,   // the input ended before the side character
    no_move,   // the input ended before the move token
};

// The positions of a move token that are ever looked at, 0 to 6, as the
// bytes of a word, the first lowest (token_word). Positions past the
// token's end read as NUL.
struct move_token {
    std::uint64_t kept;
};

// From-file, from-rank, to-file, to-rank.
using squares = std::array<unsigned char, 4>;

// The four bytes of move_squares_of as squares.
constexpr squares squares_of(std::uint32_t move) {
    return {static_cast<unsigned char>(move), static_cast<unsigned char>(move >> 8),
            static_cast<unsigned char>(move >> 16), static_cast<unsigned char>(move >> 24)};
}

// The move of a token (move_squares_of).
constexpr squares move_squares(const move_token& token) { return squares_of(move_squares_of(token.kept)); }

class record_reader {
public:
    static constexpr std::size_t capacity = 64 * 1024;

    explicit record_reader(io::byte_source source) : source_(source) {}
    record_reader(const record_reader&) = delete;
    record_reader& operator=(const record_reader&) = delete;

    // Hands `visit` every non-blank character of one board field, the first
    // seven '/' included and the eighth not, one at a time. `visit(c)`
    // returns false to stop at c: then c is consumed, nothing after it is,
    // and the record number stays as it was.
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

    // Reads one board field, offered whole first. When the field's
    // characters, the blanks between them left out, are fewer than 64 and
    // its eighth '/' is in the buffer within 256 bytes, `whole(chars,
    // length)` is handed the `length` characters before the eighth '/', in
    // place or gathered into a copy; 64 bytes from `chars` may be read, and
    // they stay valid only during the call. When it returns true the field
    // is taken: consumed with its eighth '/', and the result is complete.
    // When it returns false, or the field was not offered, the field is read
    // as read_board_field(each) reads it, from its first character.
    template <class Whole, class Each>
    field_result read_board_field(Whole&& whole, Each&& each) {
        field_copy copy{};  // all of it set, since 64 bytes of it may be read
        const unsigned char* chars;
        std::size_t length;
        const unsigned char* resume;
        if (find_whole_field(copy, chars, length, resume) && whole(chars, length)) {
            next_ = resume;
            ++record_number_;
            return field_result::complete;
        }
        return read_board_field(each);
    }

    // The commonest record of all: a board field with no blanks in it, its
    // side character and its move token, all within 64 bytes, which are
    // classified once for all of them, and the line feed that ends the line
    // in the buffer.
    struct whole_record {
        const unsigned char* field;  // the field's characters, in the buffer: 64 bytes from here may be read
        std::size_t length;          // the characters before the eighth '/', fewer than 64
        unsigned char side;
        squares move;                 // move_squares of the token
        const unsigned char* resume;  // the input after the line feed
    };

    // Hands `visit` the whole records that follow one another from here, as
    // read_board_field and read_record_rest would read them, for as long as
    // it returns true; the one it returns false for is not consumed. The
    // record's pointers stay valid until the next call on the reader. Each
    // record taken counts as a board field read. Stops at the first record
    // that is not whole, or that comes too near the end of the buffer.
    // Returns the number taken.
    template <class Visitor>
    std::size_t take_whole_records(Visitor&& visit) {
        const unsigned char* p = next_;
        std::size_t taken = 0;
        whole_record record;
        while (end_ - p >= look_ahead && find_whole_record(p, end_, record) && visit(record)) {
            p = record.resume;
            ++taken;
        }
        next_ = p;
        record_number_ += static_cast<std::int64_t>(taken);
        return taken;
    }

    // After a complete board field: reads the side character, the move token
    // and the rest of the line, as read_side_char, read_move_token and
    // skip_line_rest do. Returns complete when both were there; otherwise
    // what the input ended before, or after a failed read (read_error tells
    // which), having consumed the input to its end.
    rest_result read_record_rest(unsigned char& side, move_token& token) {
        // Most records have all of it within 64 bytes of the buffer.
        if (end_ - next_ >= look_ahead) {
            const byte_classes classes = classify_64(next_);
            rest_marks marks;
            if (find_rest_marks(classes, 0, 0, marks)) {
                take_rest(next_, marks, side, token);
                const int line_end = line_end_after(classes, marks);
                if (line_end < 64) {
                    next_ += line_end + 1;
                } else {
                    next_ += marks.token_end;
                    skip_line_rest();
                }
                return rest_result::complete;
            }
        }
        if (read_side_char(side) == read_result::end_of_input) return rest_result::no_side;
        if (read_move_token(token) == read_result::end_of_input) return rest_result::no_move;
        skip_line_rest();
        return rest_result::complete;
    }

    // The next non-blank character; exactly one is consumed after the blanks.
    // At the end of the input, everything has been consumed.
    read_result read_side_char(unsigned char& side) {
        if (!skip_blanks()) return read_result::end_of_input;
        side = *next_++;
        return read_result::found;
    }

    // The next run of non-blank characters, after the blanks before it. The
    // blank that ends it is left in the input. At the end of the input,
    // everything has been consumed and the token is empty.
    read_result read_move_token(move_token& token) {
        token.kept = 0;
        if (!skip_blanks()) return read_result::end_of_input;
        if (end_ - next_ >= 8) {
            // A token of up to seven characters, all in the buffer, ends
            // within one word.
            const std::uint64_t word = load_word(next_);
            if (const std::uint64_t blank = blank_bytes_of(word)) {
                const int length = std::countr_zero(blank) / 8;
                token.kept = token_word(word, length);
                next_ += length;
                return read_result::found;
            }
        }
        return read_token_runs(token, ignore_bytes);
    }

    // Reads the next move token as read_move_token(token) does, and hands
    // its characters to `visit(bytes, n)`, a run of them at a time, in
    // order; the bytes stay valid only during the call.
    template <class Visitor>
    read_result read_move_token(move_token& token, Visitor&& visit) {
        token.kept = 0;
        if (!skip_blanks()) return read_result::end_of_input;
        return read_token_runs(token, visit);
    }

    // Consumes the rest of the line as skip_line_rest does, and hands the
    // bytes before its line feed to `visit(bytes, n)`, a run of them at a
    // time, in order; the bytes stay valid only during the call.
    template <class Visitor>
    void read_line_rest(Visitor&& visit) {
        for (;;) {
            const auto n = static_cast<std::size_t>(end_ - next_);
            if (const void* lf = std::memchr(next_, '\n', n)) {
                const auto* at = static_cast<const unsigned char*>(lf);
                if (at != next_) visit(next_, static_cast<std::size_t>(at - next_));
                next_ = at + 1;
                return;
            }
            if (n != 0) visit(next_, n);
            next_ = end_;
            if (!refill()) return;
        }
    }

    // Consumes everything up to and including the next line feed, or to the
    // end of the input.
    void skip_line_rest() {
        if (next_ != end_ && *next_ == '\n') {
            ++next_;
            return;
        }
        read_line_rest(ignore_bytes);
    }

    // Board fields read completely so far.
    std::int64_t record_number() const { return record_number_; }

    // The errno of a failed read, or 0. A failed read ends the input as far
    // as the calls above are concerned; the loop asks here to tell the two
    // apart.
    int read_error() const { return error_; }

private:
    // The bulk paths look at 64 bytes, and 8 more for a token that starts
    // at the last of them.
    static constexpr std::ptrdiff_t look_ahead = 64 + 8;

    using field_copy = std::array<unsigned char, 64>;

    // The field from next_ as read_board_field(whole, each) offers it: true,
    // with its characters, their number and the input after its eighth '/',
    // for a field of fewer than 64 characters whose eighth '/' lies within
    // the next four blocks of 64 bytes of the buffer. The characters are in
    // place when no blank comes before the eighth '/', else gathered into
    // `copy`.
    bool find_whole_field(field_copy& copy, const unsigned char*& chars, std::size_t& length,
                          const unsigned char*& resume) const {
        const unsigned char* p = next_;
        if (end_ - p < 64) return false;
        byte_classes classes = classify_64(p);
        if (const std::uint64_t eighth = eighth_slash_before(classes.slash, classes.blank)) {
            chars = p;
            length = static_cast<std::size_t>(std::countr_zero(eighth));
            resume = p + length + 1;
            return true;
        }
        // Blanks in the field: its runs of characters gathered, 64 bytes of
        // input at a time.
        std::size_t kept = 0;
        int slashes_left = 8;
        for (int block = 0;;) {
            const std::uint64_t eighth = from_nth_bit(classes.slash, slashes_left);
            const std::uint64_t data = ~classes.blank & below_lowest(eighth);
            if (kept + static_cast<std::size_t>(std::popcount(data)) >= copy.size()) return false;
            for (std::uint64_t left = data; left != 0;) {
                const int start = std::countr_zero(left);
                const int run = std::countr_one(left >> start);  // within `left`, so start + run <= 64
                std::memcpy(copy.data() + kept, p + start, static_cast<std::size_t>(run));
                kept += static_cast<std::size_t>(run);
                left &= run + start < 64 ? from_bit(run + start) : 0;
            }
            if (eighth != 0) {
                chars = copy.data();
                length = kept;
                resume = p + std::countr_zero(eighth) + 1;
                return true;
            }
            slashes_left -= std::popcount(classes.slash);
            p += 64;
            if (++block == 4 || end_ - p < 64) return false;
            classes = classify_64(p);
        }
    }

    // The whole record at `p`, if there is one, its line ending before
    // `end`; look_ahead bytes from p may be read.
    static bool find_whole_record(const unsigned char* p, const unsigned char* end, whole_record& record) {
        const byte_classes classes = classify_64(p);
        const std::uint64_t eighth = eighth_slash_before(classes.slash, classes.blank);
        if (eighth == 0) return false;
        const int length = std::countr_zero(eighth);
        // The rest starts after the '/', which must leave a byte of the 64
        // to start from (from_bit(64) would be a shift by 64).
        if (length == 63) return false;
        record.field = p;
        record.length = static_cast<std::size_t>(length);
        rest_marks marks;
        // The side and the token on the field's line, so that the line's end
        // is known early (below).
        if (find_rest_marks(classes, length + 1, classes.line_feed, marks)) {
            take_rest(p, marks, record);
            // The field holds no blank, so the first line feed of the 64
            // bytes is the one that ends the record's line: found without
            // waiting for the field's end, so that finding the next record
            // waits for little but this one's line feed.
            const int first_line_feed = std::countr_zero(classes.line_feed);
            if (first_line_feed < 64) {
                record.resume = p + first_line_feed + 1;
                return true;
            }
            return find_line_end(p, classes, marks, end, record);
        }
        // A long field: the rest of the record in the next 64 bytes.
        const unsigned char* rest = p + length + 1;
        if (end - rest < look_ahead) return false;
        const byte_classes rest_classes = classify_64(rest);
        if (!find_rest_marks(rest_classes, 0, rest_classes.line_feed, marks)) return false;
        take_rest(rest, marks, record);
        return find_line_end(rest, rest_classes, marks, end, record);
    }

    // The side character and the move of the record whose marks in the 64
    // bytes at `p` these are; look_ahead bytes from p may be read.
    static void take_rest(const unsigned char* p, const rest_marks& marks, whole_record& record) {
        move_token token;
        take_rest(p, marks, record.side, token);
        record.move = move_squares(token);
    }

    // The input after the line feed that ends the line of the record whose
    // marks in the 64 bytes at `p`, of these classes, these are, if it
    // comes before `end`.
    static bool find_line_end(const unsigned char* p, const byte_classes& classes, const rest_marks& marks,
                              const unsigned char* end, whole_record& record) {
        const int line_end = line_end_after(classes, marks);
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

    // The side character and the token that `marks` found in the 64 bytes
    // at `p`; look_ahead bytes from p may be read.
    static void take_rest(const unsigned char* p, const rest_marks& marks, unsigned char& side, move_token& token) {
        side = p[marks.side];
        token.kept = token_word(load_word(p + marks.token_begin), marks.token_end - marks.token_begin);
    }

    // A visitor of runs of bytes that does nothing with them.
    static void ignore_bytes(const unsigned char*, std::size_t) {}

    // The move token from next_, a non-blank character, as read_move_token
    // reads it, token.kept cleared: its first kept_token_bytes characters
    // kept, and every run of its characters handed to `visit`.
    template <class Visitor>
    read_result read_token_runs(move_token& token, Visitor&& visit) {
        unsigned length = 0;
        for (;;) {
            const unsigned char* const start = next_;
            const unsigned char* p = start;
            const unsigned char* const end = end_;
            while (p != end && !is_blank(*p)) {
                if (length < kept_token_bytes) token.kept |= std::uint64_t{*p} << (8 * length++);
                ++p;
            }
            next_ = p;
            if (p != start) visit(start, static_cast<std::size_t>(p - start));
            if (p != end || !refill()) return read_result::found;
        }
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

    io::byte_source source_;
    const unsigned char* next_ = buffer_;
    const unsigned char* end_ = buffer_;
    std::int64_t record_number_ = 0;
    bool ended_ = false;
    int error_ = 0;
    unsigned char buffer_[capacity];
};

}  // namespace record
