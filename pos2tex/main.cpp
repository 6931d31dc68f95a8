#include "pos2tex/pos2tex.h"
#include "record/filter.h"

int main() { return record::run_on_standard_streams(pos2tex::run); }
