#include "record/filter.h"

#include <cstring>

namespace record {

void tell_failure(const char* program, const char* what, int error, byte_sink diagnostics) {
    char line[256];
    std::size_t n = 0;
    for (const char* part : {program, ": ", what, " error: ", static_cast<const char*>(std::strerror(error))}) {
        std::size_t len = std::strlen(part);
        if (len > sizeof line - 1 - n) len = sizeof line - 1 - n;
        std::memcpy(line + n, part, len);
        n += len;
    }
    line[n++] = '\n';
    diagnostics.write(diagnostics.context, reinterpret_cast<const unsigned char*>(line), n);
}

void write_message_start(output_buffer& out, const record_reader& in) {
    out.write("line=");
    out.write_decimal(in.record_number());
}

int end_at_missing_rest(const record_reader& in, output_buffer& out, rest_result missing) {
    if (in.read_error() != 0) return status_io_failure;
    write_message_start(out, in);
    if (missing == rest_result::no_side) {
        out.write(" colour not found");
    } else {
        out.write(" move not found");
    }
    return status_bad_record;
}

int run_program(const char* program, convert_loop convert, byte_source input, byte_sink output,
                byte_sink diagnostics) {
    record_reader in(input);
    output_buffer out(output);
    const int status = convert(in, out);
    if (int error = out.flush()) {
        tell_failure(program, "write", error, diagnostics);
        return status_io_failure;
    }
    if (status == status_io_failure && in.read_error() != 0) {
        tell_failure(program, "read", in.read_error(), diagnostics);
    }
    return status;
}

int run_on_standard_streams(int (*loop)(byte_source, byte_sink, byte_sink)) {
    int in = 0, out = 1, err = 2;
    return loop(fd_source(&in), fd_sink(&out), fd_sink(&err));
}

}  // namespace record
