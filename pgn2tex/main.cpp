// pgn2tex [--letters] [--clocks] [--diagrams=LIST] [--one-per-page] [--body]
// [FILE]...: the options, the files, and the run over them as one input,
// with standard output and standard error.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "io/byte_io.h"
#include "pgn2tex/pgn2tex.h"

namespace {

constexpr std::string_view usage =
    "usage: pgn2tex [--letters] [--clocks] [--diagrams=LIST] [--one-per-page] [--body] [FILE]...\n";
constexpr std::string_view help =
    "usage: pgn2tex [--letters] [--clocks] [--diagrams=LIST] [--one-per-page] [--body] [FILE]...\n"
    "Reads chess games in PGN from the FILEs in turn, or from standard input\n"
    "(also for FILE -), and writes a LaTeX document that prints each game as\n"
    "a book does: the players, the score with its comments, variations and\n"
    "NAGs, and diagrams where the comments mark them with [#].\n"
    "\n"
    "  --letters        piece letters in the moves, not figurines\n"
    "  --clocks         the [%clk] times after the moves, in small type\n"
    "  --diagrams=LIST  the diagrams, comma-separated: marked, last, start,\n"
    "                   every=N, a move number (14 for White's, 14... for\n"
    "                   Black's) or none; by default the marked ones, the\n"
    "                   start of a game from a FEN tag, and the final position\n"
    "                   of a game that marks none\n"
    "  --one-per-page   each game on a new page\n"
    "  --body           the games only, for \\input into a document that\n"
    "                   loads \\usepackage{pgn2tex}\n"
    "  --help           show this help and exit\n"
    "  --version        show the version and exit\n"
    "  --               end of the options\n"
    "\n"
    "Exit status: 0 every game printed whole, 1 a game or a variation cut\n"
    "short (one line on standard error for each), 2 wrong usage or a failed\n"
    "read or write.\n";
constexpr std::string_view version = "pgn2tex 1.0\n";

void say(int fd, std::string_view text) {
    io::byte_sink sink = io::fd_sink(&fd);
    sink.write(sink.context, reinterpret_cast<const unsigned char*>(text.data()), text.size());
}

// The files read one after another, as one input.
struct file_list {
    int* fds = nullptr;
    std::size_t count = 0;
    std::size_t current = 0;
};

std::ptrdiff_t read_files(void* context, unsigned char* buffer, std::size_t capacity) {
    auto* files = static_cast<file_list*>(context);
    for (;;) {
        int fd = files->fds[files->current];
        const std::ptrdiff_t n = io::fd_source(&fd).read(&fd, buffer, capacity);
        if (n != 0 || files->current + 1 == files->count) return n;
        ++files->current;
    }
}

int usage_error(std::string_view what, std::string_view arg) {
    say(2, "pgn2tex: ");
    say(2, what);
    say(2, " '");
    say(2, arg);
    say(2, "'\n");
    say(2, usage);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    pgn2tex::options opts;
    char** names = argv + 1;
    std::size_t name_count = 0;
    bool options_ended = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (options_ended || arg == "-" || !arg.starts_with("-")) {
            names[name_count++] = argv[i];  // never past argv[i] itself
        } else if (arg == "--") {
            options_ended = true;
        } else if (arg == "--letters") {
            opts.letters = true;
        } else if (arg == "--clocks") {
            opts.clocks = true;
        } else if (arg == "--one-per-page") {
            opts.one_per_page = true;
        } else if (arg == "--body") {
            opts.body = true;
        } else if (arg.starts_with("--diagrams=")) {
            std::string_view list = arg;
            list.remove_prefix(11);
            if (!pgn2tex::read_diagrams(list, opts.diagrams)) return usage_error("bad list of diagrams", list);
        } else if (arg == "--help") {
            say(1, help);
            return 0;
        } else if (arg == "--version") {
            say(1, version);
            return 0;
        } else {
            return usage_error("unknown option", arg);
        }
    }

    file_list files;
    files.fds = static_cast<int*>(std::malloc((name_count + 1) * sizeof(int)));
    if (files.fds == nullptr) return 2;
    for (std::size_t k = 0; k < name_count; ++k) {
        const char* name = names[k];
        if (std::string_view(name) == "-") {
            files.fds[files.count++] = 0;
            continue;
        }
        const int fd = ::open(name, O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            const int error = errno;
            say(2, "pgn2tex: ");
            say(2, name);
            say(2, ": ");
            say(2, std::strerror(error));
            say(2, "\n");
            std::free(files.fds);
            return 2;
        }
        files.fds[files.count++] = fd;
    }
    if (files.count == 0) files.fds[files.count++] = 0;

    int out = 1, err = 2;
    const int status = pgn2tex::run({read_files, &files}, io::fd_sink(&out), io::fd_sink(&err), opts);
    std::free(files.fds);
    return status;
}
