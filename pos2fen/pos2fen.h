// pos2fen: a list of position records to FEN-style lines, a position line
// and a move line for each record.
#pragma once

#include "record/byte_io.h"

namespace pos2fen {

// The whole program over an input and two outputs; returns the exit status.
int run(record::byte_source input, record::byte_sink output, record::byte_sink diagnostics);

}  // namespace pos2fen
