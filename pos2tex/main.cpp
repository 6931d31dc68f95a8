/*
 * Hands pos2tex::run to the standard-stream runner, whose result becomes the exit status.
 */
#include "io/byte_io.h"
#include "pos2tex/pos2tex.h"

int main() { return io::run_on_standard_streams(pos2tex::run); }
