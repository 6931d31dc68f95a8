// The output side of --jobs: the parts written in the order of the input,
// each as one thread would have written its records and lines.
#pragma once

#include <cstddef>

#include "io/byte_io.h"
#include "pgn2pos/jobs_parts.h"

namespace pgn2pos::jobs {

// The output of one thread, rebuilt from whole records and lines: records
// gathered in a buffer of output_buffer::capacity bytes and flushed before
// a record that starts past capacity - `room` (where one thread's buffer,
// asked for line_room() before each, has no room for it), before each line on standard error, and at the end;
// after a failed write, nothing more.
class ordered_output {
public:
    static constexpr std::size_t capacity = io::output_buffer::capacity;

    ordered_output(io::byte_sink out, io::byte_sink diagnostics, std::size_t room)
        : out_(out), diagnostics_(diagnostics), room_(room) {}

    // Whole records, one after another.
    void records(const unsigned char* p, std::size_t n);
    // A line on standard error, after the records before it.
    void line(const unsigned char* p, std::size_t n);
    int flush();
    int error() const { return error_; }
    // The lines and records of a part, in their order.
    void replay(const part& p);

    // Sinks of records and of lines into this output, for a conversion
    // that writes to it directly (the rest of the input, converted by the
    // caller of run_jobs).
    io::byte_sink record_sink();
    io::byte_sink line_sink();

private:
    io::byte_sink out_;
    io::byte_sink diagnostics_;
    std::size_t room_;
    std::size_t used_ = 0;
    int error_ = 0;
    unsigned char buffer_[capacity];
};

// The writer's thread (a pthread start routine over a part_store): writes
// each part to the store's output once it is converted, and frees its slot,
// until no part is left.
void* write_parts(void* store);

}  // namespace pgn2pos::jobs
