// pgn2pos over arbitrary bytes: never a crash, and the properties of its
// output (record_check.h): every line a record whose token is a legal move
// of its board, boards chained within a game, every line on standard error
// of the right shape, status 0 or 1. The same bytes in pieces of any size
// give the same result; --first gives the first record of each game (and
// the no-move record of a game without moves); a
// read or a write made to fail part way ends with status 2, its one line,
// and a prefix of the output. The input with every CR LF pair and lone CR
// made an LF gives the same result: a line end is one, whatever its bytes.
//
// The first byte of a fuzz input is not data: it chooses the size of the
// pieces the input is handed over in, and where a read or a write fails.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "pgn2pos/pgn2pos.h"
#include "tests/support/record_check.h"
#include "tests/support/run_filter.h"

namespace {

using testing_support::chunked_input;
using testing_support::filter_result;
using testing_support::run_filter;
using testing_support::string_output;

[[noreturn]] void fail(const char* what, const filter_result& got, const std::string& detail = "") {
    std::fprintf(stderr, "property failed: %s %s\nstatus %d, %zu bytes out, %zu bytes err\n", what, detail.c_str(),
                 got.status, got.out.size(), got.err.size());
    std::abort();
}

void check(bool holds, const char* what, const filter_result& got) {
    if (!holds) fail(what, got);
}

int all_moves(io::byte_source in, io::byte_sink out, io::byte_sink err) { return pgn2pos::run(in, out, err, {}); }
int first_moves(io::byte_source in, io::byte_sink out, io::byte_sink err) {
    return pgn2pos::run(in, out, err, {.first_only = true});
}

std::string first_of_each_game(std::string_view records) {
    std::string kept;
    std::string_view last_game;
    while (!records.empty()) {
        const std::string_view line = records.substr(0, records.find('\n') + 1);
        records.remove_prefix(line.size());
        const std::size_t from = line.find(" game ");
        const std::string_view game = line.substr(from, line.find(',', from) - from);
        if (game != last_game) kept += line;
        last_game = game;
    }
    return kept;
}

// `input` with every CR LF pair and every lone CR made one LF.
std::string with_line_feeds(std::string_view input) {
    std::string s;
    s.reserve(input.size());
    for (std::size_t i = 0; i < input.size(); ++i) {
        if (input[i] != '\r') {
            s += input[i];
        } else if (i + 1 == input.size() || input[i + 1] != '\n') {
            s += '\n';
        }
    }
    return s;
}

// The records left when those of the no-move form are taken out.
std::string without_no_move_records(std::string_view records) {
    std::string kept;
    while (!records.empty()) {
        const std::string_view line = records.substr(0, records.find('\n') + 1);
        records.remove_prefix(line.size());
        if (line.find(" -0000 game ") == std::string_view::npos) kept += line;
    }
    return kept;
}

// What a run that failed with the line `told` must look like beside the run
// `r` over the whole input: status 2, a prefix of the output, the lines on
// standard error a prefix of r's, then `told`.
void check_failed(const filter_result& failed, const filter_result& r, std::string_view told, const char* what) {
    check(failed.status == 2, what, failed);
    check(r.out.starts_with(failed.out), what, failed);
    check(std::string_view(failed.err).ends_with(told), what, failed);
    check(r.err.starts_with(std::string_view(failed.err).substr(0, failed.err.size() - told.size())), what, failed);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::size_t piece = data[0] % 32 + 1;
    const std::string_view input(reinterpret_cast<const char*>(data + 1), size - 1);

    const filter_result r = run_filter(all_moves, chunked_input{input, piece});
    check(run_filter(all_moves, chunked_input{input}) == r, "whole blocks differ from pieces", r);
    check(r.status == 0 || r.status == 1, "exit status neither 0 nor 1", r);
    if (std::string what = pgn2pos_check::check_records(r.out); !what.empty()) fail("records:", r, what);
    if (std::string what = pgn2pos_check::check_diagnostics(r.err, r.status); !what.empty()) {
        fail("standard error:", r, what);
    }
    if (input.find('\r') != std::string_view::npos) {
        check(run_filter(all_moves, chunked_input{with_line_feeds(input), piece}) == r, "CR LF or CR made LF differs",
              r);
    }
    // --first: the first record of each game, and for a game without moves
    // the record of its position in the no-move form, whose records check.
    const filter_result first = run_filter(first_moves, chunked_input{input, piece});
    check(filter_result{first.status, without_no_move_records(first.out), first.err} ==
              filter_result{r.status, first_of_each_game(r.out), r.err},
          "--first differs", first);
    if (std::string what = pgn2pos_check::check_records(first.out); !what.empty())
        fail("--first records:", first, what);

    const std::size_t cut = input.size() * (data[0] >> 5) / 7;
    check_failed(run_filter(all_moves, chunked_input{input, piece, cut, EIO}), r,
                 "pgn2pos: read error: Input/output error\n", "failed read");
    const std::size_t room = r.out.size() * (data[0] >> 5) / 7;
    const filter_result full = run_filter(all_moves, chunked_input{input, piece}, string_output{"", room});
    if (room >= r.out.size()) {
        check(full == r, "output that fits differs", full);
    } else {
        check_failed(full, r, "pgn2pos: write error: No space left on device\n", "failed write");
    }
    return 0;
}
