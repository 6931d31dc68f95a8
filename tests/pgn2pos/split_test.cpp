// pgn2pos's splits in memory: over a table of small files and over random
// ones made of pieces that move where games begin (comments and variations
// holding '[', faults of tags, blank lines, CR LF, a '%' line), every game
// start --split finds, each cut alone and random sets of them, converted
// part by part with the numbers it gives and concatenated, equal the whole
// run, standard error included; every other offset is refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "pgn2pos/pgn2pos.h"
#include "pgn2pos/split.h"
#include "tests/support/run_filter.h"

namespace {

using testing_support::chunked_input;
using testing_support::filter_result;
using testing_support::string_output;

filter_result whole_run(std::string_view input, const pgn2pos::options& opts) {
    chunked_input in{input};
    string_output out, err;
    const int status = pgn2pos::run({testing_support::read_chunked, &in}, {testing_support::write_string, &out},
                                    {testing_support::write_string, &err}, opts);
    return {status, std::move(out.bytes), std::move(err.bytes)};
}

// Every offset that --split gives for `input`: with as many parts as bytes,
// each start after the first byte is the first at or after some k.
std::vector<std::uint64_t> split_offsets(std::string_view input) {
    chunked_input in{input, 7};
    string_output out, err;
    const std::uint64_t parts = input.size() < 2 ? 1 : input.size();
    EXPECT_EQ(pgn2pos::write_splits({testing_support::read_chunked, &in}, input.size(), parts,
                                    {testing_support::write_string, &out}, {testing_support::write_string, &err}),
              0);
    std::vector<std::uint64_t> offsets;
    std::size_t at = 0;
    while (at < out.bytes.size()) {
        offsets.push_back(std::stoull(out.bytes.substr(at)));
        at = out.bytes.find('\n', at) + 1;
    }
    return offsets;
}

// The part [from, to) as its own run, with the numbers of a split line; the
// status of the check in place of the run's when it refuses.
filter_result part_run(std::string_view input, std::uint64_t from, std::uint64_t to, const pgn2pos::options& opts,
                       pgn2pos::part_check& check) {
    chunked_input scan{input, 5};
    pgn2pos::game_start start;
    int read_error = 0;
    check = pgn2pos::find_part({testing_support::read_chunked, &scan}, input.size(), from, to, 0, 0, start, read_error);
    if (check != pgn2pos::part_check::ok) return {};
    // Its game and line, as --split writes them, are taken as given.
    pgn2pos::game_start given;
    chunked_input again{input};
    EXPECT_EQ(pgn2pos::find_part({testing_support::read_chunked, &again}, input.size(), from, to,
                                 start.games_before + 1, start.at.line, given, read_error),
              pgn2pos::part_check::ok);
    chunked_input wrong{input};
    EXPECT_EQ(pgn2pos::find_part({testing_support::read_chunked, &wrong}, input.size(), from, to,
                                 start.games_before + 2, 0, given, read_error),
              pgn2pos::part_check::from_not_a_start);
    chunked_input in{input.substr(from, to - from), 3};
    string_output out, err;
    const int status =
        pgn2pos::run_part({testing_support::read_chunked, &in}, start.at, start.games_before,
                          {testing_support::write_string, &out}, {testing_support::write_string, &err}, opts);
    return {status, std::move(out.bytes), std::move(err.bytes)};
}

// The parts between `cuts` (sorted, each a split offset), concatenated, the
// worst status of them.
filter_result joined(std::string_view input, const std::vector<std::uint64_t>& cuts, const pgn2pos::options& opts) {
    filter_result all{0, "", ""};
    std::uint64_t from = 0;
    for (std::size_t i = 0; i <= cuts.size(); ++i) {
        const std::uint64_t to = i < cuts.size() ? cuts[i] : input.size();
        pgn2pos::part_check check;
        const filter_result part = part_run(input, from, to, opts, check);
        EXPECT_EQ(check, pgn2pos::part_check::ok) << "part " << from << " to " << to;
        all.status = std::max(all.status, part.status);
        all.out += part.out;
        all.err += part.err;
        from = to;
    }
    return all;
}

void check_splits(std::string_view input, const pgn2pos::options& opts, std::mt19937& random) {
    const filter_result whole = whole_run(input, opts);
    const std::vector<std::uint64_t> starts = split_offsets(input);
    for (std::uint64_t cut : starts) EXPECT_EQ(joined(input, {cut}, opts), whole) << "cut at " << cut;
    EXPECT_EQ(joined(input, starts, opts), whole) << "cut at every start";
    for (int round = 0; round < 4 && starts.size() > 1; ++round) {
        std::vector<std::uint64_t> some;
        for (std::uint64_t s : starts) {
            if (random() % 3 == 0) some.push_back(s);
        }
        EXPECT_EQ(joined(input, some, opts), whole) << "cut at " << some.size() << " starts";
    }
    // Every other offset is refused, as a part's start and as its end.
    for (std::uint64_t at = 1; at < input.size(); ++at) {
        if (std::find(starts.begin(), starts.end(), at) != starts.end()) continue;
        pgn2pos::part_check check;
        part_run(input, at, input.size(), opts, check);
        EXPECT_EQ(check, pgn2pos::part_check::from_not_a_start) << "from " << at;
        part_run(input, 0, at, opts, check);
        EXPECT_EQ(check, pgn2pos::part_check::to_not_a_start) << "to " << at;
    }
}

const pgn2pos::options option_sets[] = {
    {}, {.first_only = true, .fen = true}, {.fen = true, .header = true, .tags = "Event,Site"}};

TEST(Pgn2posSplit, EveryCutAtAGameStartGivesTheWholeRun) {
    const std::vector<std::string> files = {
        "",
        "1. e4 e5 *\n",
        "[Event \"a\"]\n[Site \"x\"]\n\n1. e4 e5 1-0\n\n[Event \"b\"]\n\n1. d4 d5 0-1\n",
        "1. e4 { a [Event \"in a comment\"]\n\n[Site \"still\"] } e5 *\n[Event \"c\"]\n1. c4 *\n",
        "[Event \"a\"]\n[Bad tag]\n1. e4 [Event \"lost\"]\n\n[Event \"next\"]\n1. d4 *\n",
        "[Event \"open\n1. e4 *\n[Event \"d\"]\n1. Nf3 *\n",
        "1. e4 (1. d4 [Event \"v\"]\n1. f4 e5 2. fxe5 *\n",
        "[Event \"a\"]\r\n\r\n1. e4 e5 *\r\n\r\n[Event \"b\"]\r\n1. Ke2 *\r\n[Event \"c\"]\r1. e4 *\r",
        "%skip [Event \"x\"]\n[Event \"a\"]\n[Event \"twice\"]\n1. e4 *\n  [Event \"e\"] 1. d4\n",
        "\xEF\xBB\xBF[Event \"bom\"]\n1. e4 *\n\n\n",
    };
    std::mt19937 random(1);
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        for (const pgn2pos::options& opts : option_sets) check_splits(file, opts, random);
    }
}

TEST(Pgn2posSplit, RandomFiles) {
    const std::vector<std::string> pieces = {
        "[Event \"e\"]\n",
        "[Site \"s\"]\n",
        "\n",
        "\r\n",
        "1. e4 ",
        "e5 ",
        "2. Nf3 ",
        "Nc6 ",
        "1-0\n",
        "*\n",
        "{ [Event \"c\"] }",
        "{\n\n[x]\n}",
        "(1. d4 ",
        ") ",
        "[Bad]\n",
        "[Event \"open\n",
        "%[Event \"p\"]\n",
        "1. Ke2 ",
        "[FEN \"4k3/8/8/8/8/8/8/4K2R w K - 0 1\"]\n",
        "1. O-O ",
        "  [Result \"*\"]",
        ";[Event\n",
    };
    std::mt19937 random(2);
    for (int file = 0; file < 150; ++file) {
        std::string input;
        const int count = 4 + static_cast<int>(random() % 24);
        for (int i = 0; i < count; ++i) input += pieces[random() % pieces.size()];
        SCOPED_TRACE(input);
        check_splits(input, option_sets[file % 3], random);
    }
}

// --split's lines: near equal parts, each start once, none at 0.
TEST(Pgn2posSplit, LinesOfOffsetGameAndLine) {
    const std::string game = "[Event \"e\"]\n\n1. e4 e5 *\n\n";  // 25 bytes, 4 lines
    std::string input;
    for (int i = 0; i < 8; ++i) input += game;
    struct split_case {
        std::uint64_t parts;
        std::string expected;
    };
    const std::vector<split_case> cases = {
        {1, ""},
        {2, "100\t5\t17\n"},
        {4, "50\t3\t9\n100\t5\t17\n150\t7\t25\n"},
        {3, "75\t4\t13\n150\t7\t25\n"},
        {20, "25\t2\t5\n50\t3\t9\n75\t4\t13\n100\t5\t17\n125\t6\t21\n150\t7\t25\n175\t8\t29\n"},
    };
    for (const split_case& c : cases) {
        chunked_input in{input};
        string_output out, err;
        EXPECT_EQ(pgn2pos::write_splits({testing_support::read_chunked, &in}, input.size(), c.parts,
                                        {testing_support::write_string, &out}, {testing_support::write_string, &err}),
                  0);
        EXPECT_EQ(out.bytes, c.expected) << c.parts << " parts";
        EXPECT_EQ(err.bytes, "");
    }
}

}  // namespace
