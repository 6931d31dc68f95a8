// What the mains share: which arguments are FILEs, and the FILEs read in
// turn as one input, with the line for one that cannot be opened.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "io/byte_io.h"
#include "io/program.h"

namespace {

int keep(void* context, const unsigned char* bytes, std::size_t size) {
    static_cast<std::string*>(context)->append(reinterpret_cast<const char*>(bytes), size);
    return 0;
}

// A directory of its own for each test, removed after it.
struct scratch {
    std::string dir;
    scratch() {
        char name[] = "/tmp/program_test.XXXXXX";
        EXPECT_NE(mkdtemp(name), nullptr);
        dir = name;
    }
    ~scratch() { std::system(("rm -rf -- '" + dir + "'").c_str()); }
    std::string file(const std::string& name, const std::string& bytes) const {
        const std::string path = dir + "/" + name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
};

constexpr io::program test_program{"prog", "usage: prog [FILE]...\n"};

TEST(ProgramTest, ArgumentKinds) {
    struct {
        const char* arg;
        bool options_ended;
        io::argument kind;
    } const cases[] = {
        {"game.pgn", false, io::argument::operand},  {"-", false, io::argument::operand},
        {"--", false, io::argument::end_of_options}, {"--", true, io::argument::operand},
        {"-x", false, io::argument::option},         {"--first", true, io::argument::operand},
        {"", false, io::argument::operand},
    };
    for (const auto& c : cases) EXPECT_EQ(io::kind_of(c.arg, c.options_ended), c.kind) << c.arg << c.options_ended;
}

// Files read one after another, an empty one among them, in reads smaller
// than a file, so that a read never joins two files' bytes.
TEST(ProgramTest, FilesReadInTurnAsOneInput) {
    scratch s;
    std::vector<std::string> paths = {s.file("a", "12345"), s.file("empty", ""), s.file("b", "678"), s.file("c", "9")};
    std::vector<char*> names;
    for (std::string& p : paths) names.push_back(p.data());
    std::string said;
    io::input_files files;
    ASSERT_TRUE(io::open_files(test_program, names.data(), names.size(), {keep, &said}, files));
    const io::byte_source in = io::files_source(&files);
    std::vector<std::string> reads;
    unsigned char buffer[4];
    for (std::ptrdiff_t n; (n = in.read(in.context, buffer, sizeof buffer)) > 0;) {
        reads.emplace_back(reinterpret_cast<char*>(buffer), static_cast<std::size_t>(n));
    }
    EXPECT_EQ(reads, (std::vector<std::string>{"1234", "5", "678", "9"}));
    EXPECT_EQ(in.read(in.context, buffer, sizeof buffer), 0);  // and stays at the end
    EXPECT_EQ(said, "");
    io::close_files(files);
}

// A name that cannot be opened, after one that can and with one after it:
// the one line, naming it, and no files left open.
TEST(ProgramTest, FileThatCannotBeOpened) {
    scratch s;
    std::string good = s.file("good", "x"), missing = s.dir + "/missing", later = s.file("later", "y");
    char* names[] = {good.data(), missing.data(), later.data()};
    std::string said;
    io::input_files files;
    const int next_fd_before = dup(0);
    close(next_fd_before);
    EXPECT_FALSE(io::open_files(test_program, names, 3, {keep, &said}, files));
    EXPECT_EQ(said, "prog: " + missing + ": No such file or directory\n");
    const int next_fd_after = dup(0);
    close(next_fd_after);
    EXPECT_EQ(next_fd_after, next_fd_before);
}

}  // namespace
