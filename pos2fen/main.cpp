#include "pos2fen/pos2fen.h"
#include "record/filter.h"

int main() { return record::run_on_standard_streams(pos2fen::run); }
