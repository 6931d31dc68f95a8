// pos2tex's scan of a whole field against the decoder that reads it a
// character at a time: a field the scan takes is one the decoder takes, with
// the same pieces in the same order, and the scan declines no common field.
// Both widths of the scan, where the processor has the wider one, and its
// portable form.
#include <gtest/gtest.h>

#include <array>
#include <random>
#include <string>
#include <vector>

#include "bench/positions.h"
#include "pos2tex/field_scan.h"
#include "record/board.h"

namespace {

using record::board;

// A side's list as the writer would take it from a board: kinds in order,
// each in slot order.
std::string list_of(const board& b, record::side of) {
    std::string list;
    const std::uint64_t mine = record::slots_of(b, of);
    for (int kind = record::king; kind <= record::pawn; ++kind) {
        for (std::uint64_t left = b.kind[kind] & mine; left != 0; left &= left - 1) {
            const record::entry& e = b.entries[std::countr_zero(left)];
            list.append(e.begin(), e.end());
        }
    }
    return list;
}

struct decoded {
    bool taken;  // every character a code, 64 squares, no NUL square
    std::string white, black;
};

decoded by_decoder(const std::string& field) {
    board b;
    record::clear(b);
    record::field_decoder decoder{b};
    for (unsigned char c : field) {
        if (!decoder.add(c)) return {false, "", ""};
    }
    if (!decoder.describes_64_squares() || b.nul_squares != 0) return {false, "", ""};
    return {true, list_of(b, record::white), list_of(b, record::black)};
}

using scan_function = bool (*)(const unsigned char*, std::size_t, board&);

decoded by_scan(scan_function scan, const std::string& field) {
    std::array<unsigned char, 64> bytes;
    bytes.fill('/');  // what follows the field does not count
    std::copy(field.begin(), field.end(), bytes.begin());
    board b;
    record::clear(b);
    if (!scan(bytes.data(), field.size(), b)) return {false, "", ""};
    return {true, list_of(b, record::white), list_of(b, record::black)};
}

// The field of a generated record (its characters before the eighth '/',
// blanks left out), and now and then a character of it replaced.
std::vector<std::string> fields(unsigned count) {
    struct to_string {
        std::string text;
        void put(char c) { text += c; }
        void put(const char* s) { text += s; }
    } out;
    bench::random_bits random{7};
    std::mt19937 damage(7);
    static const char alphabet[] = "0123456789/kqrbnpsoKQRBNPSOxX\x80 ";
    std::vector<std::string> result;
    for (unsigned n = 0; n < count; ++n) {
        out.text.clear();
        bench::write_record(random, out);
        std::string field;
        int slashes = 0;
        for (char c : out.text) {
            if (c == '/' && ++slashes == 8) break;
            if (c != ' ' && c != '\n') field += c;
        }
        if (n % 3 == 0) field[damage() % field.size()] = alphabet[damage() % (sizeof alphabet - 1)];
        if (n % 7 == 0) field[damage() % field.size()] = '\0';
        if (field.size() < 64) result.push_back(field);
    }
    // Every block boundary, and the fields of 63 characters and of none.
    for (const char* text : {"8/8/8/8/8/8/8/8", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR", "",
                             "11111111/11111111/11111111/11111111/11111111/11111111/11111111/",
                             "8/8/8/8/8/8/8/1111111K", "88888888888888888888888888888888/8/8/8/8/8/8/8",
                             "8888888888888888888888888888888888888888/", "9/8/8/8/8/8/8/7", "8/8/8/8/8/8/8/K6:"}) {
        result.emplace_back(text);
    }
    result.push_back(std::string("8/8/8/8/8/8/8/7") + '\0');
    return result;
}

TEST(FieldScan, TakesWhatTheDecoderTakesAndNoMore) {
    std::vector<scan_function> scans = {pos2tex::scan_whole_field, pos2tex::scan_whole_field_by_decoder};
#if defined(MACHINE_HAS_AVX2_PATH)
    if (io::machine_has_avx2_path()) scans.push_back(pos2tex::scan_whole_field_avx2);
#endif
    unsigned taken = 0;
    for (const std::string& field : fields(20000)) {
        SCOPED_TRACE(testing::PrintToString(field));
        const decoded expected = by_decoder(field);
        const bool common = field.find_first_of("sSoO") == std::string::npos;
        for (scan_function scan : scans) {
            const decoded found = by_scan(scan, field);
            if (expected.taken && common) {
                ASSERT_TRUE(found.taken);
            } else {
                ASSERT_FALSE(found.taken && !expected.taken);
            }
            if (!found.taken) continue;
            ++taken;
            ASSERT_EQ(found.white, expected.white);
            ASSERT_EQ(found.black, expected.black);
        }
    }
    EXPECT_GT(taken, 10000u);  // the comparison was made, not skipped
}

}  // namespace
