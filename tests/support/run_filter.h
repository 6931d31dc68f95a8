// Runs a filter's loop in-process over bytes in memory and keeps everything
// it wrote to each stream.
#pragma once

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ostream>
#include <string>
#include <string_view>

#include "io/byte_io.h"

namespace testing_support {

using filter_loop = int (*)(io::byte_source, io::byte_sink, io::byte_sink);

struct filter_result {
    int status;
    std::string out;
    std::string err;

    bool operator==(const filter_result&) const = default;
};

// Failures show the three parts, with every byte visible.
inline void print_bytes(const std::string& bytes, std::ostream& os) {
    static constexpr char hex[] = "0123456789abcdef";
    os << '"';
    for (unsigned char c : bytes) {
        if (c == '\\' || c == '"') {
            os << '\\' << c;
        } else if (c == '\n') {
            os << "\\n";
        } else if (c >= 0x20 && c < 0x7f) {
            os << c;
        } else {
            os << "\\x" << hex[c >> 4] << hex[c & 15];
        }
    }
    os << '"';
}

inline void PrintTo(const filter_result& r, std::ostream* os) {
    *os << "status " << r.status << ", out ";
    print_bytes(r.out, *os);
    *os << ", err ";
    print_bytes(r.err, *os);
}

// Hands the input over in pieces of at most `piece` bytes, so that every
// boundary between blocks can be made to fall anywhere. After `fail_after`
// bytes, a read fails with `read_errno` (0: the input just ends there).
struct chunked_input {
    std::string_view bytes;
    std::size_t piece = std::string_view::npos;
    std::size_t fail_after = std::string_view::npos;
    int read_errno = 0;
};

inline std::ptrdiff_t read_chunked(void* context, unsigned char* buffer, std::size_t capacity) {
    auto* input = static_cast<chunked_input*>(context);
    if (input->fail_after == 0 && input->read_errno != 0) {
        errno = input->read_errno;
        return -1;
    }
    std::size_t n = std::min({input->bytes.size(), capacity, input->piece, input->fail_after});
    std::memcpy(buffer, input->bytes.data(), n);
    input->bytes.remove_prefix(n);
    if (input->fail_after != std::string_view::npos) input->fail_after -= n;
    return static_cast<std::ptrdiff_t>(n);
}

// Keeps what is written; after `fail_after` bytes every write fails with
// `write_errno`.
struct string_output {
    std::string bytes;
    std::size_t fail_after = std::string::npos;
    int write_errno = ENOSPC;
};

inline int write_string(void* context, const unsigned char* bytes, std::size_t size) {
    auto* output = static_cast<string_output*>(context);
    if (output->bytes.size() + size > output->fail_after) return output->write_errno;
    output->bytes.append(reinterpret_cast<const char*>(bytes), size);
    return 0;
}

inline filter_result run_filter(filter_loop loop, chunked_input input, string_output out = {}) {
    string_output err;
    const int status = loop({read_chunked, &input}, {write_string, &out}, {write_string, &err});
    return {status, std::move(out.bytes), std::move(err.bytes)};
}

inline filter_result run_filter(filter_loop loop, std::string_view input) {
    return run_filter(loop, chunked_input{input});
}

}  // namespace testing_support
