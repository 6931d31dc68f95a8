/*
 * The parts of a failure line are gathered in a fixed buffer and handed to the sink in one call,
 * and at the end of a run a write error is told in preference to a read error.
 */
#include "io/failure.h"

#include <cstring>
#include <initializer_list>

namespace io {

void tell_failure(const char* program, const char* what, int error, byte_sink diagnostics) {
    char line[256];
    std::size_t n = 0;
    for (const char* part : {program, ": ", what, " error: ", static_cast<const char*>(std::strerror(error))}) {
        std::size_t len = std::strlen(part);
        // One byte is kept for the line feed: n stops at 255, after which further parts copy
        // nothing.
        if (len > sizeof line - 1 - n) len = sizeof line - 1 - n;
        std::memcpy(line + n, part, len);
        n += len;
    }
    line[n++] = '\n';
    diagnostics.write(diagnostics.context, reinterpret_cast<const unsigned char*>(line), n);
}

bool tell_end_failure(const char* program, int write_error, int read_error, byte_sink diagnostics) {
    if (write_error == 0 && read_error == 0) return false;
    tell_failure(program, write_error != 0 ? "write" : "read", write_error != 0 ? write_error : read_error,
                 diagnostics);
    return true;
}

}  // namespace io
