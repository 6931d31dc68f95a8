// Block input and output for every program.
//
// A byte_source fills a buffer from somewhere (a file descriptor, a string in
// a test); a byte_sink takes a block of bytes away. Both are a function and a
// context pointer, called once per block, never per byte. The buffered
// output_buffer over a sink is what the program loops write through.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace io {

// Reads up to `capacity` bytes into `buffer`. Returns the number read, 0 at
// the end of the input, or -1 with errno set when the read failed.
struct byte_source {
    std::ptrdiff_t (*read)(void* context, unsigned char* buffer, std::size_t capacity);
    void* context;
};

// Writes all `size` bytes. Returns 0, or the errno of the failure.
struct byte_sink {
    int (*write)(void* context, const unsigned char* bytes, std::size_t size);
    void* context;
};

// Sources and sinks over file descriptors, retrying on EINTR and short
// writes. They keep `fd` itself, which must outlive them.
byte_source fd_source(int* fd);
byte_sink fd_sink(int* fd);

// Runs a program's loop over standard input and output, with standard error
// for diagnostics; returns what the loop returns.
int run_on_standard_streams(int (*loop)(byte_source, byte_sink, byte_sink));

// The two digits of each number below 100, "00" to "99".
inline constexpr auto digit_pairs = [] {
    struct table {
        unsigned char of[100][2];
    } t{};
    for (int i = 0; i < 100; ++i) {
        t.of[i][0] = static_cast<unsigned char>('0' + i / 10);
        t.of[i][1] = static_cast<unsigned char>('0' + i % 10);
    }
    return t;
}();

// Writes `value` in decimal at `out`, which has room for 20 bytes, with no
// leading zeros; returns the end. (Its length is counted first; then the
// digits go in from the last, two at a time.)
inline unsigned char* put_decimal(unsigned char* out, std::uint64_t value) {
    int length = 1;
    for (std::uint64_t rest = value; rest >= 10; rest /= 10) ++length;
    unsigned char* end = out + length;
    unsigned char* p = end;
    while (value >= 100) {
        const auto pair = static_cast<unsigned>(value % 100);
        value /= 100;
        p -= 2;
        std::memcpy(p, digit_pairs.of[pair], 2);
    }
    if (value >= 10) {
        std::memcpy(p - 2, digit_pairs.of[value], 2);
    } else {
        p[-1] = static_cast<unsigned char>('0' + value);
    }
    return end;
}

// A source over bytes in memory, for tests, fuzz targets and benchmarks: it
// hands out `input`'s bytes, advancing it, and then reports the end. The
// input and its bytes must outlive the source.
struct memory_input {
    const unsigned char* next;
    std::size_t left;
};
byte_source memory_source(memory_input* input);

// Buffered output. The first failed write is kept and everything after it is
// dropped, so a loop can write freely and ask `error()` once per record.
class output_buffer {
public:
    static constexpr std::size_t capacity = 64 * 1024;

    explicit output_buffer(byte_sink sink) : sink_(sink) {}
    output_buffer(const output_buffer&) = delete;
    output_buffer& operator=(const output_buffer&) = delete;

    // A place in the buffer to write many small pieces at, with no test
    // between their bytes: `at` is where the next byte goes, and while
    // `has_room()` holds, `most` bytes more may be written there (the `most`
    // given to open_cursor).
    class cursor {
    public:
        unsigned char* at;
        bool has_room() const { return at <= last_; }

    private:
        friend class output_buffer;
        cursor(unsigned char* start, unsigned char* last) : at(start), last_(last) {}
        unsigned char* last_;
    };

    // Opens a cursor at the end of what is buffered, flushing first when
    // fewer than `most` bytes are free; `most` must not exceed capacity. The
    // new cursor has room. Nothing else may be written to this buffer until
    // close_cursor.
    cursor open_cursor(std::size_t most) {
        if (capacity - used_ < most) flush();
        return {buffer_ + used_, buffer_ + capacity - most};
    }
    // Keeps the bytes written before `c.at`, for a cursor that open_cursor
    // gave and that has stayed within its room.
    void close_cursor(const cursor& c) { used_ = static_cast<std::size_t>(c.at - buffer_); }

    // Appends one byte.
    void put(unsigned char c) {
        if (used_ == capacity) flush();
        buffer_[used_++] = c;
    }
    // Appends `n` bytes from `text`, of any number.
    void write(const char* text, std::size_t n) {
        while (n > 0) {
            if (used_ == capacity) flush();
            std::size_t room = capacity - used_;
            std::size_t step = n < room ? n : room;
            std::memcpy(buffer_ + used_, text, step);
            used_ += step;
            text += step;
            n -= step;
        }
    }
    // Appends a string literal, without its final NUL.
    template <std::size_t N>
    void write(const char (&text)[N]) {
        write(text, N - 1);
    }

    // Appends a number in decimal, no leading blanks or zeros.
    void write_decimal(std::int64_t value);

    // Hands everything buffered to the sink, which is called only while no
    // write has failed. Returns the error kept, or 0.
    int flush();
    // The errno of the first failed write, or 0.
    int error() const { return error_; }

private:
    byte_sink sink_;
    std::size_t used_ = 0;
    int error_ = 0;
    unsigned char buffer_[capacity];
};

}  // namespace io
