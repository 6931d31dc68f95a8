#include "pgn2pos/convert.h"

namespace pgn2pos {
int run_jobs(record::byte_source input, record::byte_sink output, record::byte_sink diagnostics, options opts) {
    opts.jobs = 1;
    return settle(convert(input, place{}, 0, output, diagnostics, opts), diagnostics);
}
}
