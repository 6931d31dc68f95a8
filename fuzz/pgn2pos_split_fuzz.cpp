// pgn2pos's splits over arbitrary bytes: the game starts that --split finds,
// a set of them chosen by the input, cut the bytes into parts that,
// converted one by one with the numbers of their starts and concatenated,
// give the whole run's output, lines on standard error and (the worst of
// the parts') status, byte for byte; offsets between them that are not
// game starts are refused as a part's start and as its end.
//
// The first two bytes of a fuzz input are not data: the first chooses the
// options and which starts cut, the second which other offsets are tried.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "pgn2pos/pgn2pos.h"
#include "pgn2pos/split.h"
#include "tests/support/run_filter.h"

namespace {

using testing_support::chunked_input;
using testing_support::filter_result;
using testing_support::string_output;

[[noreturn]] void fail(const char* what, std::uint64_t at) {
    std::fprintf(stderr, "property failed: %s at %llu\n", what, static_cast<unsigned long long>(at));
    std::abort();
}

pgn2pos::part_check check_part(std::string_view input, std::uint64_t from, std::uint64_t to,
                               pgn2pos::game_start& start) {
    chunked_input in{input, 11};
    int read_error = 0;
    return pgn2pos::find_part({testing_support::read_chunked, &in}, input.size(), from, to, 0, 0, start, read_error);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const unsigned choice = data[0], others = data[1];
    const std::string_view input(reinterpret_cast<const char*>(data + 2), size - 2);
    pgn2pos::options opts;
    opts.first_only = (choice & 1) != 0;
    opts.fen = (choice & 2) != 0;
    if ((choice & 4) != 0) opts.tags = "Event,Site";

    string_output out, err;
    chunked_input whole_in{input};
    const int whole_status =
        pgn2pos::run({testing_support::read_chunked, &whole_in}, {testing_support::write_string, &out},
                     {testing_support::write_string, &err}, opts);

    // Every start after the first byte: one part for each byte.
    chunked_input split_in{input, 13};
    string_output lines, split_err;
    if (pgn2pos::write_splits({testing_support::read_chunked, &split_in}, input.size(),
                              std::max<std::size_t>(input.size(), 1), {testing_support::write_string, &lines},
                              {testing_support::write_string, &split_err}) != 0) {
        fail("--split failed", 0);
    }
    std::vector<std::uint64_t> starts;
    for (std::size_t at = 0; at < lines.bytes.size(); at = lines.bytes.find('\n', at) + 1) {
        starts.push_back(std::strtoull(lines.bytes.c_str() + at, nullptr, 10));
    }

    // The cuts: every start whose index the choice's high bits pick.
    std::vector<std::uint64_t> cuts;
    const unsigned every = (choice >> 3) % 4 + 1;
    for (std::size_t i = 0; i < starts.size(); ++i) {
        if (i % every == 0) cuts.push_back(starts[i]);
    }
    cuts.push_back(input.size());
    int status = 0;
    std::string joined_out, joined_err;
    std::uint64_t from = 0;
    for (std::uint64_t to : cuts) {
        pgn2pos::game_start start;
        if (check_part(input, from, to, start) != pgn2pos::part_check::ok) fail("a part --split gave refused", from);
        chunked_input in{input.substr(from, to - from), 7};
        string_output part_out, part_err;
        const int part_status = pgn2pos::run_part({testing_support::read_chunked, &in}, start.at, start.games_before,
                                                  {testing_support::write_string, &part_out},
                                                  {testing_support::write_string, &part_err}, opts);
        status = std::max(status, part_status);
        joined_out += part_out.bytes;
        joined_err += part_err.bytes;
        from = to;
    }
    if (joined_out != out.bytes) fail("the parts' output differs from the whole run's", 0);
    if (joined_err != err.bytes) fail("the parts' standard error differs from the whole run's", 0);
    if (status != whole_status) fail("the parts' status differs from the whole run's", 0);

    // A few offsets that are not starts, refused.
    for (std::uint64_t at = others % 7 + 1; at < input.size(); at += others % 61 + 1) {
        if (std::find(starts.begin(), starts.end(), at) != starts.end()) continue;
        pgn2pos::game_start start;
        if (check_part(input, at, input.size(), start) != pgn2pos::part_check::from_not_a_start) {
            fail("a part from an offset that is no start taken", at);
        }
        if (check_part(input, 0, at, start) != pgn2pos::part_check::to_not_a_start) {
            fail("a part to an offset that is no start taken", at);
        }
    }
    return 0;
}
