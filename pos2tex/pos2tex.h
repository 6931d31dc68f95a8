// pos2tex: a list of position records to a LaTeX document of diagrams for
// the `chess` style.
#pragma once

#include "io/byte_io.h"

namespace pos2tex {

// The whole program over an input and two outputs (the document, and the
// line on standard error for a failed read or write); returns the exit
// status. Reads `input` to the end of the input or to a bad record.
int run(io::byte_source input, io::byte_sink output, io::byte_sink diagnostics);

}  // namespace pos2tex
