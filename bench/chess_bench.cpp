// The rules of chess: perft at the deeper depths of the reference positions
// (nodes per second), and the work of a PGN reader for one move of a game
// (SAN read, written back with its check or mate test, the move made, the
// placement written) over two famous games, in nanoseconds a move, both
// with the single-move forms of read_san and write_san and with the legal
// moves generated first for the list forms; then legal_moves and
// write_placement alone.
//
//   build/release/bench/chess_bench --benchmark_repetitions=9
//       --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <vector>

#include "chess/chess.h"

namespace {

struct perft_position {
    const char* fen;
    int depth;
    std::uint64_t nodes;
};

constexpr perft_position perft_positions[] = {
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 5, 4865609},
    {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 4, 4085603},
    {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", 6, 11030083},
    {"r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1", 5, 15833292},
};

void perft_bench(benchmark::State& state) {
    const perft_position& p = perft_positions[state.range(0)];
    chess::position pos;
    if (chess::read_fen(p.fen, pos) != chess::fen_ok) {
        state.SkipWithError("bad FEN");
        return;
    }
    std::uint64_t nodes = 0;
    for (auto _ : state) {
        nodes = chess::perft(pos, p.depth);
        benchmark::DoNotOptimize(nodes);
    }
    if (nodes != p.nodes) state.SkipWithError("wrong node count");
    state.counters["nodes/s"] = benchmark::Counter(static_cast<double>(nodes) * static_cast<double>(state.iterations()),
                                                   benchmark::Counter::kIsRate);
}

BENCHMARK(perft_bench)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

// The Opera Game (Morphy, Paris 1858) and the Immortal Game (Anderssen -
// Kieseritzky, London 1851), as their moves are usually written.
constexpr const char* games[] = {
    "e4 e5 Nf3 d6 d4 Bg4 dxe5 Bxf3 Qxf3 dxe5 Bc4 Nf6 Qb3 Qe7 Nc3 c6 Bg5 b5 Nxb5 cxb5 Bxb5+ Nbd7 O-O-O Rd8 "
    "Rxd7 Rxd7 Rd1 Qe6 Bxd7+ Nxd7 Qb8+ Nxb8 Rd8#",
    "e4 e5 f4 exf4 Bc4 Qh4+ Kf1 b5 Bxb5 Nf6 Nf3 Qh6 d3 Nh5 Nh4 Qg5 Nf5 c6 g4 Nf6 Rg1 cxb5 h4 Qg6 h5 Qg5 Qf3 "
    "Ng8 Bxf4 Qf6 Nc3 Bc5 Nd5 Qxb2 Bd6 Bxg1 e5 Qxa1+ Ke2 Na6 Nxg7+ Kd8 Qf6+ Nxf6 Be7#",
};

std::vector<std::vector<std::string_view>> split_games() {
    std::vector<std::vector<std::string_view>> out;
    for (std::string_view g : games) {
        std::vector<std::string_view> moves;
        while (!g.empty()) {
            const std::size_t space = g.find(' ');
            moves.push_back(g.substr(0, space));
            if (space == std::string_view::npos) break;
            g.remove_prefix(space + 1);
        }
        out.push_back(moves);
    }
    return out;
}

// The positions before each move of the sample games, with the moves' text.
struct game_move {
    chess::position before;
    std::string_view text;
};
std::vector<game_move> game_moves() {
    std::vector<game_move> out;
    for (const auto& game : split_games()) {
        chess::position pos = chess::start_position();
        for (std::string_view text : game) {
            out.push_back({pos, text});
            chess::move m;
            if (chess::read_san(pos, text, m) != chess::san_ok) return {};
            chess::make_move(pos, m);
        }
    }
    return out;
}

// One move of a game: read, written back, made, the new placement written.
// With `with_list`, the legal moves are generated first and both SAN
// functions take them; without, each generates only what it needs.
template <bool with_list>
void san_move_bench(benchmark::State& state) {
    const auto moves = split_games();
    const chess::position start = chess::start_position();
    std::int64_t count = 0;
    char placement[72];
    char san[8];
    for (auto _ : state) {
        for (const auto& game : moves) {
            chess::position pos = start;
            chess::move_list legal;
            for (std::string_view text : game) {
                chess::move m;
                chess::san_result r;
                std::size_t n;
                if constexpr (with_list) {
                    chess::legal_moves(pos, legal);
                    r = chess::read_san(pos, legal, text, m);
                    n = chess::write_san(pos, legal, m, san);
                } else {
                    r = chess::read_san(pos, text, m);
                    n = chess::write_san(pos, m, san);
                }
                if (r != chess::san_ok) {
                    state.SkipWithError("a move of the sample games did not read");
                    return;
                }
                benchmark::DoNotOptimize(n);
                chess::make_move(pos, m);
                benchmark::DoNotOptimize(chess::write_placement(pos, placement));
                benchmark::ClobberMemory();
                ++count;
            }
        }
    }
    state.counters["ns/move"] =
        benchmark::Counter(static_cast<double>(count), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
// The fastest of the repetitions (--benchmark_repetitions=N) is the figure
// least disturbed by whatever else the machine runs.
double fastest(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }

BENCHMARK_TEMPLATE(san_move_bench, false)->Name("san_move/targeted")->ComputeStatistics("min", fastest);
BENCHMARK_TEMPLATE(san_move_bench, true)->Name("san_move/with_list")->ComputeStatistics("min", fastest);

// The parts alone, over the positions of the sample games.
void legal_moves_bench(benchmark::State& state) {
    const auto moves = game_moves();
    chess::move_list legal;
    for (auto _ : state) {
        for (const game_move& g : moves) {
            chess::legal_moves(g.before, legal);
            benchmark::DoNotOptimize(legal.count);
            benchmark::ClobberMemory();
        }
    }
    state.counters["ns/position"] = benchmark::Counter(static_cast<double>(moves.size() * state.iterations()),
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(legal_moves_bench)->ComputeStatistics("min", fastest);

void placement_bench(benchmark::State& state) {
    const auto moves = game_moves();
    char placement[72];
    for (auto _ : state) {
        for (const game_move& g : moves) {
            benchmark::DoNotOptimize(chess::write_placement(g.before, placement));
            benchmark::ClobberMemory();
        }
    }
    state.counters["ns/position"] = benchmark::Counter(static_cast<double>(moves.size() * state.iterations()),
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(placement_bench)->ComputeStatistics("min", fastest);

}  // namespace

BENCHMARK_MAIN();
