// What pos2tex and pos2fen share around their loops over records: the exit
// statuses, the messages for a record without a side or a move, and the
// settling of the status and the error line after a loop.
#pragma once

#include "io/byte_io.h"
#include "io/machine.h"
#include "record/record_reader.h"

namespace record {

enum exit_status : int {
    status_done = 0,        // the input ended where a board field may end
    status_bad_record = 1,  // a message about a bad record was written
    status_io_failure = 2,  // reading or writing failed; said on standard error
};

// Starts a message about the current record: "line=" and the record number.
void write_message_start(io::output_buffer& out, const record_reader& in);

// Ends a loop at a record whose rest read_record_rest found `missing` (not
// complete): writes "line=N colour not found" or "line=N move not found",
// with no line feed, and returns status_bad_record; or, when the input
// ended with a failed read, writes nothing and returns status_io_failure.
int end_at_missing_rest(const record_reader& in, io::output_buffer& out, rest_result missing);

// A filter's loop: writes what each record from `in` becomes to `out` until
// the input ends or a record is bad, and returns the exit status it ends
// with.
using filter_loop = int (*)(record_reader& in, io::output_buffer& out);

// Runs `loop` over the input and output, then flushes the output and
// settles the status: a failed write outranks everything, then a failed
// read. Either is told as one line, "PROGRAM: write error: REASON" or
// "PROGRAM: read error: REASON", on `diagnostics` (io::tell_failure).
int run_program(const char* program, filter_loop loop, io::byte_source input, io::byte_sink output,
                io::byte_sink diagnostics);

// A loop compiled twice (io/machine.h): for any machine, and for the AVX2
// path, each time with everything it calls inlined into it, so that all of
// it is compiled for those instructions. A program's file instantiates both
// with the loops it defines.
template <filter_loop loop>
[[gnu::flatten]] int compiled_for_any_machine(record_reader& in, io::output_buffer& out) {
    return loop(in, out);
}
#if defined(MACHINE_HAS_AVX2_PATH)
template <filter_loop loop>
[[MACHINE_AVX2_PATH]] int compiled_for_avx2(record_reader& in, io::output_buffer& out) {
    return loop(in, out);
}
#endif

// run_program over `baseline` compiled for any machine, or over `avx2`
// compiled for the AVX2 path where this processor runs it.
template <filter_loop baseline, filter_loop avx2>
int run_program_on_this_machine(const char* program, io::byte_source input, io::byte_sink output,
                                io::byte_sink diagnostics) {
#if defined(MACHINE_HAS_AVX2_PATH)
    const filter_loop loop =
        io::loop_for_this_machine<filter_loop>(compiled_for_any_machine<baseline>, compiled_for_avx2<avx2>);
#else
    const filter_loop loop = compiled_for_any_machine<baseline>;
#endif
    return run_program(program, loop, input, output, diagnostics);
}

}  // namespace record
