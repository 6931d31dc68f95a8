// Block I/O on its own: what the output buffer hands its sink, the first
// failed write kept, the decimal writers at their edges, the failure line,
// and the memory source.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "io/byte_io.h"
#include "io/failure.h"

namespace {

// A sink that keeps each block it is handed and fails, with ENOSPC,
// from the block that would take it past `fail_after` bytes.
struct blocks {
    std::vector<std::string> handed;
    std::size_t kept = 0;
    std::size_t fail_after = std::string::npos;
    int calls = 0;
};

int keep_block(void* context, const unsigned char* bytes, std::size_t size) {
    auto* b = static_cast<blocks*>(context);
    ++b->calls;
    if (b->kept + size > b->fail_after) return ENOSPC;
    b->handed.emplace_back(reinterpret_cast<const char*>(bytes), size);
    b->kept += size;
    return 0;
}

std::string joined(const blocks& b) {
    std::string all;
    for (const std::string& block : b.handed) all += block;
    return all;
}

TEST(OutputBuffer, HandsOverEveryByteInOrderInBlocksOfItsCapacity) {
    constexpr std::size_t capacity = io::output_buffer::capacity;
    blocks sink;
    io::output_buffer out({keep_block, &sink});
    std::string expected;
    // A write longer than the buffer, single bytes, a cursor that must flush
    // to have its room, and a literal.
    const std::string long_text(capacity * 2 + 7, 'x');
    out.write(long_text.data(), long_text.size());
    expected += long_text;
    for (int i = 0; i < 100; ++i) {
        out.put(static_cast<unsigned char>('0' + i % 10));
        expected += static_cast<char>('0' + i % 10);
    }
    io::output_buffer::cursor c = out.open_cursor(capacity - 3);
    ASSERT_TRUE(c.has_room());
    for (std::size_t i = 0; i < capacity - 3; ++i) *c.at++ = 'c';
    out.close_cursor(c);
    expected += std::string(capacity - 3, 'c');
    out.write("end");
    expected += "end";
    EXPECT_EQ(out.flush(), 0);
    EXPECT_EQ(joined(sink), expected);
    for (const std::string& block : sink.handed) EXPECT_LE(block.size(), capacity);
}

TEST(OutputBuffer, KeepsTheFirstFailedWriteAndDropsEverythingAfterIt) {
    constexpr std::size_t capacity = io::output_buffer::capacity;
    blocks sink;
    sink.fail_after = capacity + 1;
    io::output_buffer out({keep_block, &sink});
    const std::string text(capacity * 3, 'y');
    out.write(text.data(), text.size());
    EXPECT_EQ(out.error(), ENOSPC);
    out.write("more");
    EXPECT_EQ(out.flush(), ENOSPC);
    EXPECT_EQ(sink.calls, 2);  // the block that went through and the one that failed
    EXPECT_EQ(joined(sink), std::string(capacity, 'y'));
}

TEST(Decimal, EveryDigitWithNoLeadingZerosAtTheEdges) {
    struct signed_case {
        std::int64_t value;
        const char* text;
    };
    for (const signed_case& c : {signed_case{0, "0"},
                                 {9, "9"},
                                 {10, "10"},
                                 {-1, "-1"},
                                 {std::numeric_limits<std::int64_t>::max(), "9223372036854775807"},
                                 {std::numeric_limits<std::int64_t>::min(), "-9223372036854775808"}}) {
        blocks sink;
        io::output_buffer out({keep_block, &sink});
        out.write_decimal(c.value);
        out.flush();
        EXPECT_EQ(joined(sink), c.text) << c.value;
    }
    // The digits go in two at a time: the edges of one, two and three pairs.
    struct unsigned_case {
        std::uint64_t value;
        const char* text;
    };
    for (const unsigned_case& c : {unsigned_case{99, "99"},
                                   {100, "100"},
                                   {101, "101"},
                                   {999, "999"},
                                   {1000, "1000"},
                                   {10009, "10009"},
                                   {std::numeric_limits<std::uint64_t>::max(), "18446744073709551615"}}) {
        unsigned char digits[20];
        const unsigned char* end = io::put_decimal(digits, c.value);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(digits), static_cast<std::size_t>(end - digits)), c.text)
            << c.value;
    }
}

TEST(TellFailure, OneLineWithTheSystemsReasonCutAt255Bytes) {
    blocks sink;
    io::tell_failure("pos2tex", "write", ENOSPC, {keep_block, &sink});
    ASSERT_EQ(sink.handed.size(), 1u);
    EXPECT_EQ(sink.handed[0], std::string("pos2tex: write error: ") + std::strerror(ENOSPC) + "\n");

    const std::string long_name(300, 'p');
    blocks cut;
    io::tell_failure(long_name.c_str(), "read", EIO, {keep_block, &cut});
    ASSERT_EQ(cut.handed.size(), 1u);
    EXPECT_EQ(cut.handed[0], std::string(255, 'p') + "\n");
}

// The end of a run tells one failure at most, the write's before the read's.
TEST(TellFailure, EndOfARunTellsTheWriteBeforeTheRead) {
    const struct {
        int write_error, read_error;
        const char* line;
    } cases[] = {
        {0, 0, nullptr},
        {ENOSPC, EIO, "write error: "},
        {0, EIO, "read error: "},
    };
    for (const auto& c : cases) {
        blocks sink;
        EXPECT_EQ(io::tell_end_failure("p", c.write_error, c.read_error, {keep_block, &sink}), c.line != nullptr);
        const std::string expected =
            c.line == nullptr
                ? ""
                : std::string("p: ") + c.line + std::strerror(c.write_error != 0 ? c.write_error : c.read_error) + "\n";
        EXPECT_EQ(joined(sink), expected) << c.write_error << ' ' << c.read_error;
    }
}

TEST(MemorySource, HandsOutItsBytesInPiecesThenTheEnd) {
    const std::string bytes = "abcdefghij";
    io::memory_input input{reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()};
    const io::byte_source source = io::memory_source(&input);
    unsigned char buffer[4];
    std::string got;
    std::vector<std::ptrdiff_t> sizes;
    for (;;) {
        const std::ptrdiff_t n = source.read(source.context, buffer, sizeof buffer);
        sizes.push_back(n);
        if (n <= 0) break;
        got.append(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(n));
    }
    EXPECT_EQ(got, bytes);
    EXPECT_EQ(sizes, (std::vector<std::ptrdiff_t>{4, 4, 2, 0}));
}

}  // namespace
