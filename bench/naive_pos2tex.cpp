// The simple getc/printf model of pos2tex over standard input and output:
// the speed baseline of the benchmark.
#include <cstdio>

#include "tests/model/model.h"

int main() { return model::pos2tex(stdin, stdout); }
