// Every byte value in every position of a record, put in place of the byte
// there and put in front of it: both programs give what their models give.
#include <gtest/gtest.h>

#include <string>

#include "pos2fen/pos2fen.h"
#include "pos2tex/pos2tex.h"
#include "tests/support/run_filter.h"
#include "tests/support/run_model.h"

namespace {

using testing_support::run_filter;
using testing_support::run_model;

// A record with a capture token, then one more record, so that a byte that
// breaks the first record's framing shows in how the second is read.
const std::string first = "r3k2r/pppq1ppp/2n5/1B2p3/4P3/5N2/PPPP1PPP/RNBQK2R/ b Nc6xBb5 a comment\n";
const std::string second = "4k3/4p3/8/8/8/8/4P3/R3K3/ w Pe2e4\n";

TEST(EveryByte, InEachPositionOfARecordTheModelsOutput) {
    for (std::size_t at = 0; at < first.size(); ++at) {
        for (int value = 0; value < 256; ++value) {
            const char byte = static_cast<char>(value);
            std::string replaced = first + second;
            replaced[at] = byte;
            std::string inserted = first + second;
            inserted.insert(at, 1, byte);
            for (const std::string& input : {replaced, inserted}) {
                SCOPED_TRACE(testing::PrintToString(input));
                ASSERT_EQ(run_filter(pos2tex::run, input), run_model(model::pos2tex, input));
                ASSERT_EQ(run_filter(pos2fen::run, input), run_model(model::pos2fen, input));
            }
        }
    }
}

}  // namespace
