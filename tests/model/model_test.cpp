// The real loops against the simple models, over the example list and over
// generated inputs that mix valid and damaged records.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>

#include "bench/positions.h"
#include "pos2fen/pos2fen.h"
#include "pos2tex/pos2tex.h"
#include "tests/model/model.h"
#include "tests/support/run_filter.h"
#include "tests/support/run_model.h"

namespace {

using testing_support::filter_result;
using testing_support::run_filter;
using testing_support::run_model;

// Records that are mostly well formed, with now and then a byte that breaks
// or stretches one.
std::string generated_input(std::mt19937& random) {
    static const char alphabet[] = "012345678kqrbnpsoKQRBNPSO/////////9x ";
    std::string input;
    const int records = std::uniform_int_distribution<int>(0, 6)(random);
    for (int r = 0; r < records; ++r) {
        std::string field = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR/";
        for (char& c : field) {
            if (random() % 40 == 0) c = alphabet[random() % (sizeof alphabet - 1)];
            if (random() % 200 == 0) c = static_cast<char>(random() % 256);
        }
        input += field;
        input += random() % 2 ? " w " : "b";
        input += random() % 3 ? "Pe2e4" : random() % 2 ? "Bb5xNc6" : "e2";
        input += random() % 2 ? " comment\n" : "\n";
    }
    if (random() % 3 == 0) input.resize(random() % (input.size() + 1));
    return input;
}

// Both loops against both models on 3,000 inputs from `generate`.
void expect_loops_match_models(std::string (*generate)(std::mt19937&), unsigned seed) {
    std::mt19937 random(seed);
    for (int i = 0; i < 3000; ++i) {
        const std::string input = generate(random);
        SCOPED_TRACE(testing::PrintToString(input));
        EXPECT_EQ(run_filter(pos2tex::run, input), run_model(model::pos2tex, input));
        EXPECT_EQ(run_filter(pos2fen::run, input), run_model(model::pos2fen, input));
    }
}

TEST(Model, LoopsMatchTheModelsOnGeneratedInputs) { expect_loops_match_models(generated_input, 20261221); }

// The loops take most records in bulk from their input buffer and fall
// back to a character at a time near the end of a block: a long generated
// list, whole and in pieces, crosses both ways many times.
TEST(Model, LoopsMatchTheModelsOnALongList) {
    struct list_output {
        std::string bytes;
        void put(char c) { bytes += c; }
        void put(const char* s) { bytes += s; }
    } list;
    bench::write_positions(list, 3000, 7);
    const filter_result tex = run_model(model::pos2tex, list.bytes);
    const filter_result fen = run_model(model::pos2fen, list.bytes);
    for (std::size_t piece : {std::string::npos, std::size_t{1}, std::size_t{61}, std::size_t{4099}}) {
        SCOPED_TRACE(piece);
        EXPECT_EQ(run_filter(pos2tex::run, testing_support::chunked_input{list.bytes, piece}), tex);
        EXPECT_EQ(run_filter(pos2fen::run, testing_support::chunked_input{list.bytes, piece}), fen);
    }
}

// Records whose pieces fall around the edges of what the loops look at in
// one go: fields of about 64 characters, blanks of every kind inside them
// and before the token, tokens of every length, long gaps and comments.
std::string stretched_input(std::mt19937& random) {
    static const char blanks[] = " \t\n\v\f\r";
    static const char codes[] = "012345678kqrbnpsoKQRBNPSO";
    auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    auto some_blanks = [&](int most) {
        std::string b(static_cast<std::size_t>(pick(most + 1)), ' ');
        for (char& c : b) c = blanks[pick(6)];
        return b;
    };
    std::string input;
    const int records = 1 + pick(5);
    for (int r = 0; r < records; ++r) {
        std::string field = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR/";
        if (pick(2))
            field.insert(static_cast<std::size_t>(pick(static_cast<int>(field.size()))),
                         static_cast<std::size_t>(pick(30)), '0');
        if (pick(4) == 0) field[static_cast<std::size_t>(pick(static_cast<int>(field.size())))] = codes[pick(25)];
        if (pick(20) == 0) field[static_cast<std::size_t>(pick(static_cast<int>(field.size())))] = pick(2) ? '9' : '\0';
        if (pick(3) == 0) field.insert(static_cast<std::size_t>(pick(static_cast<int>(field.size()))), some_blanks(3));
        input += some_blanks(2) + field + some_blanks(pick(4) ? 1 : 70);
        input += "wb\xff/"[pick(4)];
        input += pick(3) ? some_blanks(pick(4) ? 1 : 70) : "";
        std::string token = "Pe2xNf4+!?";
        token.resize(static_cast<std::size_t>(1 + pick(10)));
        if (pick(2)) token[3] = 'e';
        input += token;
        if (pick(2)) input += blanks[pick(6)] + std::string(static_cast<std::size_t>(pick(90)), 'c');
        input += '\n';
    }
    if (pick(4) == 0) input.resize(static_cast<std::size_t>(pick(static_cast<int>(input.size()) + 1)));
    return input;
}

TEST(Model, LoopsMatchTheModelsAroundTheirBulkPaths) { expect_loops_match_models(stretched_input, 4); }

}  // namespace
