// The properties of pgn2pos's records over the example games and puzzles:
// each token is a legal move of its board and gives the next record's board
// within a game (record_check.h); pos2fen of the records gives back their
// boards and sides; pos2tex of them ends with status 0.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "pgn2pos/pgn2pos.h"
#include "pos2fen/pos2fen.h"
#include "pos2tex/pos2tex.h"
#include "tests/support/record_check.h"
#include "tests/support/run_filter.h"

namespace {

using testing_support::filter_result;
using testing_support::run_filter;

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in.good()) << path;
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

int all_moves(io::byte_source in, io::byte_sink out, io::byte_sink err) { return pgn2pos::run(in, out, err, {}); }
int first_moves(io::byte_source in, io::byte_sink out, io::byte_sink err) {
    return pgn2pos::run(in, out, err, {.first_only = true});
}

// The first record of each game.
std::string first_of_each_game(const std::string& records) {
    std::istringstream lines(records);
    std::string line, kept, last_game;
    while (std::getline(lines, line)) {
        const std::string game = line.substr(line.find(" game "), line.find(',') - line.find(" game "));
        if (game != last_game) kept += line + '\n';
        last_game = game;
    }
    return kept;
}

class ExampleGames : public testing::TestWithParam<const char*> {};

TEST_P(ExampleGames, RecordsAreLegalChainedAndReadByBothPrograms) {
    const std::string pgn = read_file(std::string(EXAMPLES_DIR) + "/" + GetParam() + ".pgn");
    const filter_result r = run_filter(all_moves, pgn);
    ASSERT_EQ(r.status, 0);
    ASSERT_EQ(r.err, "");
    ASSERT_FALSE(r.out.empty());
    EXPECT_EQ(pgn2pos_check::check_records(r.out), "");
    EXPECT_EQ(run_filter(first_moves, pgn), (filter_result{0, first_of_each_game(r.out), ""}));

    // pos2fen: the board without its last '/', the side, "? -", then the move.
    std::istringstream records(r.out);
    std::string line, expected_fen;
    while (std::getline(records, line)) {
        pgn2pos_check::record rec;
        ASSERT_TRUE(pgn2pos_check::parse_record(line, rec)) << line;
        expected_fen += std::string(rec.board.substr(0, rec.board.size() - 1)) + ' ' + rec.side + " ? -\n";
        const std::size_t to = rec.token[3] == 'x' ? 5 : 3;
        expected_fen += std::string(rec.token.substr(1, 2)) + std::string(rec.token.substr(to, 2)) + '\n';
    }
    EXPECT_EQ(run_filter(pos2fen::run, r.out), (filter_result{0, expected_fen, ""}));

    const filter_result tex = run_filter(pos2tex::run, r.out);
    EXPECT_EQ(tex.status, 0);
    EXPECT_EQ(tex.err, "");
}

INSTANTIATE_TEST_SUITE_P(Examples, ExampleGames, testing::Values("games", "miniature", "puzzles"));

}  // namespace
