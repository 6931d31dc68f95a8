// The real loops against the simple models, over the example list and over
// generated inputs that mix valid and damaged records.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>

#include "model/model.h"
#include "pos2fen/pos2fen.h"
#include "pos2tex/pos2tex.h"
#include "run_filter.h"

namespace {

using testing_support::filter_result;
using testing_support::run_filter;

filter_result run_model(int (*program)(std::FILE*, std::FILE*), const std::string& input) {
    std::FILE* in = fmemopen(const_cast<char*>(input.data()), input.size(), "r");
    if (input.empty()) in = std::fopen("/dev/null", "r");
    char* bytes = nullptr;
    std::size_t size = 0;
    std::FILE* out = open_memstream(&bytes, &size);
    const int status = program(in, out);
    std::fclose(in);
    // A stream from open_memstream sets bytes and size only when it is flushed or closed, so it is
    // closed before they are read. The buffer then belongs to this function, which frees it after
    // the copy.
    std::fclose(out);
    filter_result result{status, std::string(bytes, size), ""};
    std::free(bytes);
    return result;
}

// Records that are mostly well formed, with now and then a byte that breaks
// or stretches one.
std::string generated_input(std::mt19937& random) {
    // Nine of the 37 characters are '/', so about one replacement in four puts in a rank
    // separator.
    static const char alphabet[] = "012345678kqrbnpsoKQRBNPSO/////////9x ";
    std::string input;
    const int records = std::uniform_int_distribution<int>(0, 6)(random);
    for (int r = 0; r < records; ++r) {
        std::string field = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR/";
        for (char& c : field) {
            // sizeof counts the literal's closing NUL, 38 in all; the 1 taken off keeps the index
            // within the 37 characters.
            if (random() % 40 == 0) c = alphabet[random() % (sizeof alphabet - 1)];
            if (random() % 200 == 0) c = static_cast<char>(random() % 256);
        }
        input += field;
        input += random() % 2 ? " w " : "b";
        input += random() % 3 ? "Pe2e4" : random() % 2 ? "Bb5xNc6" : "e2";
        input += random() % 2 ? " comment\n" : "\n";
    }
    // The length left runs from 0 to the whole size, so a cut can fall inside a record or leave
    // nothing. The 1 added also keeps the divisor from being zero when there were no records.
    if (random() % 3 == 0) input.resize(random() % (input.size() + 1));
    return input;
}

TEST(Model, LoopsMatchTheModelsOnGeneratedInputs) {
    std::mt19937 random(20261221);
    for (int i = 0; i < 3000; ++i) {
        const std::string input = generated_input(random);
        SCOPED_TRACE(testing::PrintToString(input));
        EXPECT_EQ(run_filter(pos2tex::run, input), run_model(model::pos2tex, input));
        EXPECT_EQ(run_filter(pos2fen::run, input), run_model(model::pos2fen, input));
    }
}

}  // namespace
