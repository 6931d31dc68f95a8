// Each program's loop over a generated list in memory, writing to a sink
// that drops everything: the hot path without pipes or system calls.
#include <benchmark/benchmark.h>

#include <string>

#include "io/byte_io.h"
#include "pos2fen/pos2fen.h"
#include "pos2tex/pos2tex.h"
#include "positions.h"

namespace {

// Gathers the generated records in one string, through the two forms of put that write_record
// calls.
struct string_output {
    std::string bytes;
    void put(char c) { bytes += c; }
    void put(const char* s) { bytes += s; }
};

constexpr int records = 100000;

// The list is built on the first call and shared by both benchmarks; run_loop asks for it before
// its timed loop, so generation is not measured.
const std::string& positions() {
    static const std::string list = [] {
        string_output out;
        bench::write_positions(out, records, 1);
        return out.bytes;
    }();
    return list;
}

// The context must point to a std::size_t, which grows by the size of each block.
int discard(void* context, const unsigned char*, std::size_t size) {
    *static_cast<std::size_t*>(context) += size;
    return 0;
}

using filter_loop = int (*)(io::byte_source, io::byte_sink, io::byte_sink);

void run_loop(benchmark::State& state, filter_loop loop) {
    const std::string& list = positions();
    std::size_t written = 0;
    for (auto _ : state) {
        io::memory_input input{reinterpret_cast<const unsigned char*>(list.data()), list.size()};
        // Both sinks add to the same counter, so it holds the bytes of the two outputs together.
        const int status = loop(io::memory_source(&input), {discard, &written}, {discard, &written});
        if (status != 0) state.SkipWithError("the loop did not end with status 0");
        benchmark::DoNotOptimize(written);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * list.size()));
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * records));
    // The counter is not reset between iterations, so the input is multiplied to match: 3000 bytes
    // written in 2 passes over 1000 give 1.5.
    state.counters["out/in"] = static_cast<double>(written) / static_cast<double>(state.iterations() * list.size());
}

void pos2tex_loop(benchmark::State& state) { run_loop(state, pos2tex::run); }
void pos2fen_loop(benchmark::State& state) { run_loop(state, pos2fen::run); }

}  // namespace

BENCHMARK(pos2tex_loop)->Unit(benchmark::kMillisecond);
BENCHMARK(pos2fen_loop)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
