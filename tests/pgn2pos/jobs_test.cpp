// pgn2pos --jobs in memory: over a table of inputs, with N threads and
// parts of many sizes, the output, the lines on standard error and the
// status are those of one thread, byte for byte, with and without --first
// and --fen, handed over whole and in pieces, with a read and a write that
// fail part way. These tests start threads: they also run under
// ThreadSanitizer (the tsan preset).
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <sstream>
#include <string>

#include "pgn2pos/jobs.h"
#include "pgn2pos/pgn2pos.h"
#include "tests/support/run_filter.h"

namespace {

using testing_support::chunked_input;
using testing_support::filter_result;
using testing_support::string_output;

filter_result run(pgn2pos::options opts, const pgn2pos::split_sizes* sizes, chunked_input input,
                  string_output out = {}) {
    string_output err;
    const io::byte_source in{testing_support::read_chunked, &input};
    const io::byte_sink o{testing_support::write_string, &out};
    const io::byte_sink e{testing_support::write_string, &err};
    const int status = sizes != nullptr ? pgn2pos::run_jobs(in, o, e, opts, *sizes) : pgn2pos::run(in, o, e, opts);
    return {status, std::move(out.bytes), std::move(err.bytes)};
}

// Where N threads and one thread differ: the status, and the first byte at
// which each stream differs, with the bytes around it. (Printed whole, the
// outputs of megabytes would be diffed line by line, in memory that grows
// with the product of their lengths.)
std::string first_difference(const std::string& many, const std::string& one) {
    const std::size_t at =
        static_cast<std::size_t>(std::mismatch(many.begin(), many.end(), one.begin(), one.end()).first - many.begin());
    const std::size_t from = at < 40 ? 0 : at - 40;
    std::ostringstream s;
    s << "differs from byte " << at << " (lengths " << many.size() << " and " << one.size() << "): from byte " << from
      << ", ";
    testing_support::print_bytes(many.substr(std::min(from, many.size()), 120), s);
    s << " against one thread's ";
    testing_support::print_bytes(one.substr(std::min(from, one.size()), 120), s);
    return s.str();
}

testing::AssertionResult same_as(const char* many_text, const char* one_text, const filter_result& many,
                                 const filter_result& one) {
    if (many == one) return testing::AssertionSuccess();
    testing::AssertionResult failure = testing::AssertionFailure() << many_text << " against " << one_text << ":";
    if (many.status != one.status) failure << "\n  exit status " << many.status << ", one thread's " << one.status;
    if (many.out != one.out) failure << "\n  standard output " << first_difference(many.out, one.out);
    if (many.err != one.err) failure << "\n  standard error " << first_difference(many.err, one.err);
    return failure;
}

std::string repeated(std::string_view text, std::size_t times) {
    std::string s;
    s.reserve(text.size() * times);
    for (std::size_t i = 0; i < times; ++i) s += text;
    return s;
}

std::string with_line_ends(std::string text, std::string_view end) {
    std::string s;
    for (char c : text) {
        if (c == '\n') {
            s += end;
        } else {
            s += c;
        }
    }
    return s;
}

// Games of every kind the reader tells apart, a few hundred bytes each: tags,
// comments, variations, NAGs, a FEN, a null move, games of tags only, and
// faults of every kind (a move, a tag broken by a line end, an unreadable
// tag, a variation left open at a '[').
const std::string mixed_games =
    "[Event \"a\"]\n[Site \"x\"]\n[Result \"1-0\"]\n\n1. e4 e5 2. Nf3 Nc6 {a comment} 3. Bb5 a6 (3... Nf6 4. O-O) "
    "4. Ba4 Nf6 5. O-O Be7 $1 6. Re1 b5 7. Bb3 d6 1-0\n\n"
    "[Event \"p1\"]\n[FEN \"4k3/8/8/8/8/8/8/4K2R w K - 0 1\"]\n\n"
    "[Event \"p2\"]\n\n1. d4 d5 2. c4 -- 3. Nc3 e6 ; to the line's end\n4. Bg5 *\n"
    "[Event \"x\"]\n[Site \"Somewhere\non the Earth\"]\n[Result \"1-0\"]\n\n1. e4 1-0\n"
    "1. e4 e5 2. Ke3 *\n"
    "[Event \"y\"]\n[Bad tag]\n1. c4 c5 *\n"
    "[Event \"z\"]\n1. e4 (1. d4 [Event \"w\"]\n1. f4 e5 2. fxe5 *\n"
    "[FEN \"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1\"]\n1... c5 2. Nf3 d6 0-1\n"
    "%a line to skip\n1. e4 {[%clk 0:03:00]} 1... e5 {[%clk 0:02:59]} 1/2-1/2\n\n";

// Tag faults and blank lines, where only a blank line before a '[' or the
// result ends a faulty game: written with CR LF or CR, as many part and
// read boundaries as may be fall between a CR and its LF.
const std::string tag_faults =
    "[Site=]\n[Event \"x\"]\n\n1. e4 e5 *\n[A]\n[B \"y\"]\n*\n1. e4 *\n[Event \"x\n[Site \"y\"]\n\n1. e4 *\n"
    "[Event]\n1. e4\n \t\n[Event \"y\"]\n1. e4 e5\n\n[Event]\n%x\n[Event \"y\"]\n; z\n[Site \"w\"]\n1. e4 *\n";

// An input of the comparison, each a test of its own, so that they run at
// once; made when its test runs.
struct jobs_case {
    const char* name;
    std::string (*input)();
};

void PrintTo(const jobs_case& c, std::ostream* os) { *os << c.name; }

std::string huge_comment() { return "1. e4 {" + std::string(3 * 1024 * 1024, 'x') + "} e5 *\n"; }

const jobs_case cases[] = {
    {"EmptyInput", [] { return std::string(); }},
    {"BlanksOnly", [] { return std::string("  \n\n\t\n"); }},
    {"OneGame", [] { return std::string("1. e4 e5 *\n"); }},
    {"MixedGames", [] { return repeated(mixed_games, 4); }},
    {"ManyMixedGames", [] { return repeated(mixed_games, 1500); }},  // about 1 MiB, several default parts
    {"CrLineEnds", [] { return with_line_ends(repeated(mixed_games, 20), "\r"); }},
    {"CrLfLineEnds", [] { return with_line_ends(repeated(mixed_games, 20), "\r\n"); }},
    {"TagFaultsWithCrLf", [] { return with_line_ends(repeated(tag_faults, 40), "\r\n"); }},
    {"TagFaultsWithCr", [] { return with_line_ends(repeated(tag_faults, 40), "\r"); }},
    {"GamesOfTagsOnly",
     [] { return repeated("[Event \"p\"]\n[FEN \"4k3/8/8/8/8/8/8/4K2R w K - 0 1\"]\n\n", 300) + "1. e4 *\n"; }},
    {"ACommentLongerThanAPartThenGames", [] { return huge_comment() + repeated(mixed_games, 600); }},
    {"GamesALongCommentGames", [] { return repeated(mixed_games, 600) + huge_comment() + repeated(mixed_games, 600); }},
    {"ACommentLeftOpen", [] { return repeated(mixed_games, 30) + "1. e4 {" + std::string(20000, 'y'); }},
    {"ATagLeftOpenAtTheEnd", [] { return repeated(mixed_games, 30) + "[Event \"open"; }},
    {"AByteOrderMark", [] { return "\xEF\xBB\xBF" + repeated(mixed_games, 10); }},
};

// Inputs past this many bytes are split only at parts of 4 KiB and more: at
// parts of a few bytes, the splitter rescans a game longer than a batch from
// its start at every batch, and their long comments are such games.
constexpr std::size_t large_input = 200000;

const pgn2pos::options option_sets[] = {{}, {.first_only = true}, {.fen = true}, {.first_only = true, .fen = true}};

// Parts of a byte and more, so that the input is split at every game, in
// batches of a few games; parts that reach their limit; the default.
const pgn2pos::split_sizes size_sets[] = {
    {1, 4, 64}, {1, 1 << 20, 512}, {97, 1 << 20, 1000}, {4096, 8192, 1 << 16}, {}};

std::string describe(const pgn2pos::options& o, const pgn2pos::split_sizes& s, unsigned jobs) {
    return std::string(o.first_only ? "--first " : "") + (o.fen ? "--fen " : "") + "jobs " + std::to_string(jobs) +
           ", parts " + std::to_string(s.part) + " to " + std::to_string(s.most) + ", batches of " +
           std::to_string(s.batch);
}

class Pgn2posJobsInput : public testing::TestWithParam<jobs_case> {};

TEST_P(Pgn2posJobsInput, SameBytesAndStatusAsOneThread) {
    const std::string input = GetParam().input();
    const bool large = input.size() > large_input;
    for (const pgn2pos::options& base : option_sets) {
        const filter_result one = run(base, nullptr, chunked_input{input});
        for (const pgn2pos::split_sizes& sizes : size_sets) {
            if (large && sizes.part < 4096) continue;
            for (unsigned jobs : {2u, 3u, 8u, 0u}) {
                pgn2pos::options opts = base;
                opts.jobs = jobs;
                EXPECT_PRED_FORMAT2(same_as, run(opts, &sizes, chunked_input{input}), one)
                    << describe(opts, sizes, jobs);
            }
        }
        pgn2pos::options opts = base;
        opts.jobs = 4;
        const pgn2pos::split_sizes& pieces_sizes = large ? size_sets[3] : size_sets[2];
        EXPECT_PRED_FORMAT2(same_as, run(opts, &pieces_sizes, chunked_input{input, 7}), one)
            << "in pieces of 7, " << describe(opts, pieces_sizes, 4);
        // run() itself hands jobs other than 1 on.
        EXPECT_PRED_FORMAT2(same_as, run(opts, nullptr, chunked_input{input}), one) << "through run()";
    }
}

INSTANTIATE_TEST_SUITE_P(Each, Pgn2posJobsInput, testing::ValuesIn(cases),
                         [](const testing::TestParamInfo<jobs_case>& info) { return info.param.name; });

TEST(Pgn2posJobs, FailedReadsAndWritesAsOneThread) {
    const std::string input = repeated(mixed_games, 8);
    const pgn2pos::split_sizes sizes{61, 1 << 20, 500};
    for (const pgn2pos::options& base : option_sets) {
        const filter_result whole = run(base, nullptr, chunked_input{input});
        pgn2pos::options opts = base;
        opts.jobs = 3;
        for (std::size_t at : {std::size_t{0}, std::size_t{1}, std::size_t{200}, input.size() / 3, input.size() - 1}) {
            SCOPED_TRACE("at " + std::to_string(at));
            const chunked_input failing_read{input, 13, at, EIO};
            EXPECT_PRED_FORMAT2(same_as, run(opts, &sizes, failing_read), run(base, nullptr, failing_read))
                << describe(opts, sizes, 3);
        }
        for (std::size_t room : {std::size_t{0}, std::size_t{100}, whole.out.size() / 2, whole.out.size()}) {
            SCOPED_TRACE("room " + std::to_string(room));
            const string_output full{"", room};
            EXPECT_PRED_FORMAT2(same_as, run(opts, &sizes, chunked_input{input}, full),
                                run(base, nullptr, chunked_input{input}, full))
                << describe(opts, sizes, 3);
        }
    }
    // Output of many blocks, a write failing in the middle.
    const std::string many = repeated(mixed_games, 400);
    const string_output full{"", 300000};
    pgn2pos::options opts;
    opts.jobs = 4;
    const filter_result one = run({}, nullptr, chunked_input{many}, full);
    EXPECT_EQ(one.status, 2);
    EXPECT_PRED_FORMAT2(same_as, run(opts, &size_sets[3], chunked_input{many}, full), one);
}

// --tags's lines ask more room of the output buffer than a record: the
// writer of --jobs flushes where one thread's buffer does, as a write that
// fails part way shows (over games without faults, whose lines would flush
// the buffer); the header comes once, first.
TEST(Pgn2posJobs, TagColumnsAsOneThread) {
    const std::string many = repeated(
        "[Event \"e\"]\n[Site \"https://example.org/g\"]\n[Result \"1-0\"]\n\n"
        "1. e4 e5 2. Nf3 Nc6 3. Bb5 a6 4. Ba4 Nf6 5. O-O Be7 1-0\n\n",
        1000);
    const pgn2pos::options base{.fen = true, .header = true, .tags = "Site,Event,Result,Site"};
    const filter_result whole = run(base, nullptr, chunked_input{many});
    ASSERT_GT(whole.out.size(), 4 * io::output_buffer::capacity);
    pgn2pos::options opts = base;
    opts.jobs = 3;
    for (const pgn2pos::split_sizes& sizes : {size_sets[1], size_sets[3], size_sets[4]}) {
        EXPECT_EQ(run(opts, &sizes, chunked_input{many}), whole) << describe(opts, sizes, 3);
        const string_output full{"", whole.out.size() / 2};
        EXPECT_EQ(run(opts, &sizes, chunked_input{many}, full), run(base, nullptr, chunked_input{many}, full))
            << describe(opts, sizes, 3);
    }
}

}  // namespace
