// Perft: the leaf counts of the legal move tree of the reference positions
// in tests/data/perft.txt, every depth up to 4.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "chess/chess.h"

namespace {

// Holds chess::perft to the node counts listed in the file that PERFT_FILE names. read_cases turns
// each line into a perft_case, and the first test walks them. A file that cannot be opened gives
// no cases, which the demand for exactly six turns into a failure instead of an empty pass.
struct perft_case {
    std::string name;
    std::string fen;
    std::vector<std::pair<int, std::uint64_t>> counts;
};

std::string trim(const std::string& s) {
    const auto b = s.find_first_not_of(' ');
    const auto e = s.find_last_not_of(' ');
    return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

// The lines "name | FEN | depth:nodes ..." of the reference file.
std::vector<perft_case> read_cases() {
    std::vector<perft_case> cases;
    std::FILE* f = std::fopen(PERFT_FILE, "rb");
    if (!f) return cases;
    char line[512];
    while (std::fgets(line, sizeof line, f)) {
        std::string s(line);
        if (!s.empty() && s.back() == '\n') s.pop_back();
        if (s.empty() || s[0] == '#') continue;
        const auto a = s.find('|'), b = s.find('|', a + 1);
        // The text between the bars starts at a + 1 and is b - a - 1 long: with bars at 2 and 6,
        // three characters from index 3.
        perft_case c{trim(s.substr(0, a)), trim(s.substr(a + 1, b - a - 1)), {}};
        const std::string rest = s.substr(b + 1);
        int depth;
        unsigned long long nodes;
        int used;
        // %n stores the characters consumed and is not counted in the result, so 2 means a whole
        // pair. From " 1:20 2:400" the first step moves p by 5.
        for (const char* p = rest.c_str(); std::sscanf(p, " %d:%llu%n", &depth, &nodes, &used) == 2; p += used) {
            c.counts.emplace_back(depth, nodes);
        }
        cases.push_back(c);
    }
    std::fclose(f);
    return cases;
}

TEST(Perft, ReferencePositionsToDepthFour) {
    const std::vector<perft_case> cases = read_cases();
    ASSERT_EQ(cases.size(), 6u) << PERFT_FILE;
    for (const perft_case& c : cases) {
        chess::position pos;
        ASSERT_EQ(chess::read_fen(c.fen, pos), chess::fen_ok) << c.name;
        for (const auto& [depth, nodes] : c.counts) {
            if (depth > 4) continue;
            EXPECT_EQ(chess::perft(pos, depth), nodes) << c.name << " depth " << depth;
        }
    }
}

TEST(Perft, DepthZeroIsOneNode) { EXPECT_EQ(chess::perft(chess::start_position(), 0), 1u); }

}  // namespace
