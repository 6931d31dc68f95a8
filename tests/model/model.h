// Deliberately simple models of both filters: getc in, printf out, one
// character at a time, six passes over the board for a piece list. They are
// the reference that the real loops are compared with, and the baseline
// that their speed is measured against.
#pragma once

#include <cstdio>

namespace model {

// Each returns the exit status: 0 and 1 as the real program; 2 when reading
// or writing failed (no message is written for that).
int pos2tex(std::FILE* in, std::FILE* out);
int pos2fen(std::FILE* in, std::FILE* out);

}  // namespace model
