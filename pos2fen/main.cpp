/*
 * Hands pos2fen::run to the standard-streams runner, whose result becomes the exit status.
 */
#include "io/byte_io.h"
#include "pos2fen/pos2fen.h"

int main() { return io::run_on_standard_streams(pos2fen::run); }
