/*
 * Gives a filter's loop its reader and output buffer, then settles one exit status from the loop,
 * the final flush and the reader's error.
 */
#include "record/filter.h"

#include "io/failure.h"

namespace record {

void write_message_start(io::output_buffer& out, const record_reader& in) {
    out.write("line=");
    out.write_decimal(in.record_number());
}

int end_at_missing_rest(const record_reader& in, io::output_buffer& out, rest_result missing) {
    // Checked before any message, since a failed read reaches the loop as a plain end of input.
    if (in.read_error() != 0) return status_io_failure;
    write_message_start(out, in);
    if (missing == rest_result::no_side) {
        out.write(" colour not found");
    } else {
        out.write(" move not found");
    }
    return status_bad_record;
}

int run_program(const char* program, filter_loop loop, io::byte_source input, io::byte_sink output,
                io::byte_sink diagnostics) {
    record_reader in(input);
    io::output_buffer out(output);
    const int status = loop(in, out);
    // Flushed whatever the status, as a bad record's message may still be in the buffer.
    if (int error = out.flush()) {
        io::tell_failure(program, "write", error, diagnostics);
        return status_io_failure;
    }
    // The status alone does not tell a failed read from a failed write.
    if (status == status_io_failure && in.read_error() != 0) {
        io::tell_failure(program, "read", in.read_error(), diagnostics);
    }
    return status;
}

}  // namespace record
