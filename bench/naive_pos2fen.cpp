// The simple getc/printf model of pos2fen over standard input and output:
// the speed baseline of the benchmark.
#include <cstdio>

#include "tests/model/model.h"

int main() { return model::pos2fen(stdin, stdout); }
