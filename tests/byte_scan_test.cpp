// The byte classes of the reader's bulk paths against the one-byte rule:
// both ways of finding them, for every byte value at every position.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>

#include "record/byte_scan.h"
#include "record/record_reader.h"

namespace {

record::byte_classes one_by_one(const unsigned char* p) {
    record::byte_classes classes{0, 0, 0};
    for (int i = 0; i < 64; ++i) {
        const std::uint64_t bit = std::uint64_t{1} << i;
        if (p[i] == '/') classes.slash |= bit;
        if (record::is_blank(p[i])) classes.blank |= bit;
        if (p[i] == '\n') classes.line_feed |= bit;
    }
    return classes;
}

TEST(ByteScan, ClassesOfEveryByteAtEveryPosition) {
    std::array<unsigned char, 64> bytes;
    for (unsigned value = 0; value < 256; ++value) {
        for (int position = 0; position < 64; ++position) {
            // Neighbours that are blank, slash and data in turn, so that no
            // class can leak from one byte into the next.
            for (int i = 0; i < 64; ++i) bytes[i] = "/ a\n"[(i + value) % 4];
            bytes[position] = static_cast<unsigned char>(value);
            const record::byte_classes expected = one_by_one(bytes.data());
            for (const record::byte_classes found :
                 {record::classify_64(bytes.data()), record::classify_64_words(bytes.data())}) {
                ASSERT_EQ(found.slash, expected.slash) << value << " at " << position;
                ASSERT_EQ(found.blank, expected.blank) << value << " at " << position;
                ASSERT_EQ(found.line_feed, expected.line_feed) << value << " at " << position;
            }
        }
    }
}

}  // namespace
