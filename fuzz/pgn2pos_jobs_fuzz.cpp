// pgn2pos --jobs over arbitrary bytes: the same bytes, handed over in
// pieces of any size, give with N threads the output, the lines on
// standard error and the status of one thread, byte for byte; also with
// --first and --fen, with a read that fails part way, and with a write that
// fails part way (a write fails by its size, so this also holds the
// output's blocks to one thread's). Parts and batches are made tiny, so
// that the input is read in many batches, scanned in stretches from
// guessed places and split at many games' starts, and a part's limit
// small, so that the run also turns to one thread part way.
//
// The first three bytes of a fuzz input are not data: the first chooses the
// size of the pieces and where a read or a write fails, the second the
// options, the number of threads, the way the bytes are handed over and a
// part's limit, the third the size of the parts.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "pgn2pos/jobs.h"
#include "pgn2pos/pgn2pos.h"
#include "tests/support/run_filter.h"

namespace {

using testing_support::chunked_input;
using testing_support::filter_result;
using testing_support::string_output;

struct setting {
    pgn2pos::options opts;
    pgn2pos::split_sizes sizes;
};

filter_result run(const setting& s, bool threads, chunked_input input, string_output out = {}) {
    string_output err;
    io::byte_source in{testing_support::read_chunked, &input};
    io::byte_sink o{testing_support::write_string, &out};
    io::byte_sink e{testing_support::write_string, &err};
    const int status = threads ? pgn2pos::run_jobs(in, o, e, s.opts, s.sizes) : pgn2pos::run(in, o, e, s.opts);
    return {status, std::move(out.bytes), std::move(err.bytes)};
}

void same(const setting& s, const chunked_input& input, const string_output& out, const char* what) {
    const filter_result one = run(s, false, input, out);
    const filter_result many = run(s, true, input, out);
    if (one == many) return;
    std::fprintf(stderr,
                 "property failed: %s: %u jobs differ from one\n"
                 "one: status %d, %zu bytes out, %zu bytes err\n"
                 "many: status %d, %zu bytes out, %zu bytes err\n",
                 what, s.opts.jobs, one.status, one.out.size(), one.err.size(), many.status, many.out.size(),
                 many.err.size());
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3) return 0;
    const std::size_t piece = data[0] % 32 + 1;
    const unsigned choice = data[1];
    const std::string_view input(reinterpret_cast<const char*>(data + 3), size - 3);

    setting s;
    s.opts.first_only = (choice & 1) != 0;
    s.opts.fen = (choice & 2) != 0;
    s.opts.jobs = 2 + (choice >> 2 & 3);
    s.sizes.part = data[2] % 128 + 1;
    s.sizes.most = s.sizes.part * ((choice & 64) != 0 ? 64 : 4);
    s.sizes.batch = s.sizes.part * ((choice & 128) != 0 ? 16 : 1);

    // One way of handing the bytes over for each input, since starting the
    // threads is most of the time a run takes.
    const std::size_t eighths = data[0] >> 5;
    switch (choice >> 4 & 3) {
        case 0: same(s, chunked_input{input, piece}, {}, "pieces"); break;
        case 1: same(s, chunked_input{input}, {}, "whole blocks"); break;
        case 2: same(s, chunked_input{input, piece, input.size() * eighths / 7, EIO}, {}, "failed read"); break;
        case 3: {
            const filter_result one = run(s, false, chunked_input{input, piece});
            same(s, chunked_input{input, piece}, string_output{"", one.out.size() * eighths / 7}, "failed write");
            break;
        }
    }
    return 0;
}
