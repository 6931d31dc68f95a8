/*
 * Blocks of bytes pass between programs and descriptors or memory through plain functions that
 * take an untyped context pointer. The small makers pair each function with the context it casts
 * back, an int or a memory_input. Text collected in output_buffer reaches its sink in flush().
 */
#include "io/byte_io.h"

#include <unistd.h>
#include <cerrno>

namespace io {

namespace {

std::ptrdiff_t read_fd(void* context, unsigned char* buffer, std::size_t capacity) {
    int fd = *static_cast<int*>(context);
    for (;;) {
        ssize_t n = ::read(fd, buffer, capacity);
        // A read interrupted by a signal is tried again; other failures return -1 with errno
        // untouched.
        if (n >= 0 || errno != EINTR) return n;
    }
}

int write_fd(void* context, const unsigned char* bytes, std::size_t size) {
    int fd = *static_cast<int*>(context);
    while (size > 0) {
        ssize_t n = ::write(fd, bytes, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        // A write may take only part: after 300 of 1000 bytes, the loop sends the remaining 700.
        bytes += n;
        size -= static_cast<std::size_t>(n);
    }
    return 0;
}

std::ptrdiff_t read_memory(void* context, unsigned char* buffer, std::size_t capacity) {
    auto* input = static_cast<memory_input*>(context);
    std::size_t n = input->left < capacity ? input->left : capacity;
    if (n > 0) std::memcpy(buffer, input->next, n);
    input->next += n;
    input->left -= n;
    return static_cast<std::ptrdiff_t>(n);
}

}  // namespace

byte_source fd_source(int* fd) { return {read_fd, fd}; }
byte_sink fd_sink(int* fd) { return {write_fd, fd}; }
byte_source memory_source(memory_input* input) { return {read_memory, input}; }

int run_on_standard_streams(int (*loop)(byte_source, byte_sink, byte_sink)) {
    // These must live until `loop` returns, as the source and sinks keep their addresses.
    int in = 0, out = 1, err = 2;
    return loop(fd_source(&in), fd_sink(&out), fd_sink(&err));
}

void output_buffer::write_decimal(std::int64_t value) {
    // The magnitude as unsigned, so that the most negative value is safe.
    const std::uint64_t magnitude =
        value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    unsigned char digits[20];
    const unsigned char* end = put_decimal(digits, magnitude);
    if (value < 0) put('-');
    write(reinterpret_cast<const char*>(digits), static_cast<std::size_t>(end - digits));
}

int output_buffer::flush() {
    // After a failure the sink is not called again, yet used_ returns to 0, so later bytes find
    // room and are dropped.
    if (used_ > 0 && error_ == 0) error_ = sink_.write(sink_.context, buffer_, used_);
    used_ = 0;
    return error_;
}

}  // namespace io
