// What both fuzz targets share: running a filter's loop and its simple model
// over the same bytes in memory, and stopping hard when a property fails.
//
// The first byte of a fuzz input is not data: it chooses the size of the
// pieces the loop's input is handed over in, so that block boundaries fall
// anywhere in a record. The rest is the program's input.
#pragma once

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "tests/model/model.h"
#include "tests/support/run_filter.h"
#include "tests/support/run_model.h"

namespace fuzzing {

using result = testing_support::filter_result;

// Prints what went wrong and aborts, so that libFuzzer keeps the input.
[[noreturn]] inline void fail(const char* what, const result& got) {
    std::fprintf(stderr, "property failed: %s\nstatus %d, %zu bytes out, %zu bytes err\n", what, got.status,
                 got.out.size(), got.err.size());
    std::abort();
}

inline void check(bool holds, const char* what, const result& got) {
    if (!holds) fail(what, got);
}

using testing_support::chunked_input;
using testing_support::filter_loop;
using testing_support::run_filter;
using testing_support::string_output;

// What a program is called and what it writes when the input ends inside
// or before a board field.
struct program_traits {
    const char* name;
    std::string_view closing;
};

// Runs the loop over the input in pieces of the size the first byte chose
// and in whole blocks, checks that both give what the model gives, and
// returns that result in `r`. Returns false for an empty fuzz input.
//
// Then the same input with a failing read and with a failing write, at a
// place the first byte also chose: a failed read must look like the end of
// the input there, except that what the program writes at the end of the
// input (the closing line, a missing side or move message) is left out and
// the status is 2; a failed write keeps a prefix of the output and says so.
inline bool run_both(filter_loop loop, int (*program)(std::FILE*, std::FILE*), const program_traits& traits,
                     const std::uint8_t* data, std::size_t size, result& r) {
    if (size == 0) return false;
    const std::size_t piece = data[0] % 32 + 1;
    const std::string_view input(reinterpret_cast<const char*>(data + 1), size - 1);
    r = run_filter(loop, chunked_input{input, piece});
    check(run_filter(loop, chunked_input{input}) == r, "whole blocks differ from pieces", r);
    check(testing_support::run_model(program, std::string(input)) == r, "output differs from the model", r);
    check(r.err.empty(), "something on standard error", r);
    check(r.status == 0 || r.status == 1, "exit status neither 0 nor 1", r);

    const std::size_t cut = input.size() * (data[0] >> 5) / 7;
    const result ended = run_filter(loop, chunked_input{input.substr(0, cut), piece});
    const result failed = run_filter(loop, chunked_input{input, piece, cut, EIO});
    result expected = ended;
    std::string_view end_text;
    if (ended.status == 0) {
        end_text = traits.closing;
    } else if (ended.out.ends_with(" colour not found") || ended.out.ends_with(" move not found")) {
        end_text = std::string_view(ended.out).substr(ended.out.rfind("line="));
    }
    if (ended.status == 0 || !end_text.empty()) {
        check(ended.out.ends_with(end_text), "end of input without its closing", ended);
        expected.out.resize(expected.out.size() - end_text.size());
        expected.status = 2;
        expected.err = std::string(traits.name) + ": read error: Input/output error\n";
    }
    check(failed == expected, "failed read differs from the end of the input there", failed);

    const std::size_t room = r.out.size() * (data[0] >> 5) / 7;
    const result full = run_filter(loop, chunked_input{input, piece}, string_output{"", room});
    if (room >= r.out.size()) {
        check(full == r, "output that fits differs", full);
    } else {
        check(full.status == 2, "failed write without status 2", full);
        check(full.err == std::string(traits.name) + ": write error: No space left on device\n",
              "failed write not told on standard error", full);
        check(r.out.starts_with(full.out), "failed write kept other bytes", full);
    }
    return true;
}

constexpr bool is_blank(unsigned char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

inline std::size_t count_of(std::string_view text, std::string_view what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string_view::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// "line=N" with N in decimal, at `at`; moves `at` past it.
inline bool take_line_number(std::string_view text, std::size_t& at, long long expected) {
    const std::string number = "line=" + std::to_string(expected);
    if (text.substr(at, number.size()) != number) return false;
    at += number.size();
    return true;
}

}  // namespace fuzzing
