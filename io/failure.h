// The one line a program says on standard error when reading or writing
// failed.
#pragma once

#include "io/byte_io.h"

namespace io {

// Writes "PROGRAM: WHAT error: REASON" and a line feed on `diagnostics`,
// REASON being strerror of `error`: the one line a program says when
// reading or writing (WHAT) failed. The line is cut at 255 bytes before its
// line feed; a failure to write it is not reported.
void tell_failure(const char* program, const char* what, int error, byte_sink diagnostics);

// The end of a run: a failed write (`write_error`, an errno, 0 for none) is
// told, and else a failed read (`read_error`); true when one was told, the
// run then having failed.
bool tell_end_failure(const char* program, int write_error, int read_error, byte_sink diagnostics);

}  // namespace io
