// Block input and output for the filters.
//
// A byte_source fills a buffer from somewhere (a file descriptor, a string in
// a test); a byte_sink takes a block of bytes away. Both are a function and a
// context pointer, called once per block, never per byte. The buffered
// output_buffer over a sink is what the program loops write through.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace record {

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

// Sources and sinks over file descriptors, retrying on EINTR and short writes.
byte_source fd_source(int* fd);
byte_sink fd_sink(int* fd);

// A source over bytes in memory, for tests, fuzz targets and benchmarks.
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

    // Room for `n` more bytes at `cursor()`; n must not exceed capacity.
    unsigned char* reserve(std::size_t n) {
        if (capacity - used_ < n) flush();
        return buffer_ + used_;
    }
    // The room left at `cursor()` before a flush.
    std::size_t room() const { return capacity - used_; }
    void commit(unsigned char* end) { used_ = static_cast<std::size_t>(end - buffer_); }
    void advance(std::size_t n) { used_ += n; }

    void put(unsigned char c) {
        if (used_ == capacity) flush();
        buffer_[used_++] = c;
    }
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
    template <std::size_t N>
    void write(const char (&text)[N]) { write(text, N - 1); }

    // A number in decimal, no leading blanks or zeros.
    void write_decimal(std::int64_t value);

    // Hands everything buffered to the sink. Returns the error kept, or 0.
    int flush();
    int error() const { return error_; }

private:
    byte_sink sink_;
    std::size_t used_ = 0;
    int error_ = 0;
    unsigned char buffer_[capacity];
};

}  // namespace record
