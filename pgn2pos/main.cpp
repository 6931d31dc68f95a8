// pgn2pos [--first] [--fen] [--jobs=N] [FILE]...: the options, the files,
// and the run over them as one input, with standard output and standard
// error.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "io/byte_io.h"
#include "pgn2pos/pgn2pos.h"

namespace {

constexpr std::string_view usage = "usage: pgn2pos [--first] [--fen] [--jobs=N] [FILE]...\n";

constexpr std::string_view help =
    "usage: pgn2pos [--first] [--fen] [--jobs=N] [FILE]...\n"
    "Reads chess games in PGN from the FILEs in turn, or from standard input\n"
    "(also for FILE -), and writes one position record for each move of each\n"
    "game's main line, the position before the move:\n"
    "  rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR/ w Pe2e4 game 1, 1. e4\n"
    "\n"
    "  --first    one record a game: its first position, with its first move\n"
    "             where it has one (-0000 where it has none: a puzzle's)\n"
    "  --fen      instead of records, lines of FEN, UCI move, SAN and game\n"
    "             number, between tabs\n"
    "  -j, --jobs=N  convert games in N threads (0: one per core; 1, the\n"
    "             default: one); the output is the same\n"
    "  --help     show this help and exit\n"
    "  --version  show the version and exit\n"
    "  --         end of the options\n"
    "\n"
    "Exit status: 0 every game read whole, 1 a game cut short (one line on\n"
    "standard error for each), 2 wrong usage or a failed read or write.\n";

constexpr std::string_view version = "pgn2pos 1.0\n";

// The number of jobs in `text`: decimal digits, at most max_jobs; false
// when it is not one.
constexpr unsigned max_jobs = 1024;
bool read_jobs(std::string_view text, unsigned& jobs) {
    if (text.empty() || text.size() > 4) return false;
    unsigned n = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        n = n * 10 + static_cast<unsigned>(c - '0');
    }
    if (n > max_jobs) return false;
    jobs = n;
    return true;
}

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

// With several jobs, output comes faster than a pipe of 64 KiB, the usual
// size, passes it on to a reader that takes a block at a time: the pipe on
// `fd`, if it is one, is made to hold 1 MiB where the system allows
// (Linux). The bytes and the writes stay the same.
void widen_pipe(int fd) {
#ifdef F_SETPIPE_SZ
    if (fcntl(fd, F_GETPIPE_SZ) >= 0) fcntl(fd, F_SETPIPE_SZ, 1 << 20);
#else
    (void)fd;
#endif
}

}  // namespace

int main(int argc, char** argv) {
    pgn2pos::options opts;
    // The operands are gathered at the front of argv, then opened into
    // descriptors (at most one for each argument, or standard input).
    char** names = argv + 1;
    std::size_t name_count = 0;
    bool options_ended = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (options_ended || arg == "-" || !arg.starts_with("-")) {
            names[name_count++] = argv[i];  // never past argv[i] itself
        } else if (arg == "--") {
            options_ended = true;
        } else if (arg == "--first") {
            opts.first_only = true;
        } else if (arg == "--fen") {
            opts.fen = true;
        } else if (arg.starts_with("--jobs=") || arg == "-j" || (arg.starts_with("-j") && arg.size() > 2)) {
            // (remove_prefix, since substr could throw and needs the C++
            // runtime library)
            std::string_view number = arg;
            number.remove_prefix(arg.starts_with("--jobs=") ? 7 : 2);
            if (arg == "-j" && i + 1 < argc) number = argv[++i];
            if (!read_jobs(number, opts.jobs)) {
                say(2, "pgn2pos: bad number of jobs '");
                say(2, number);
                say(2, "' (0 to 1024)\n");
                say(2, usage);
                return 2;
            }
        } else if (arg == "--help") {
            say(1, help);
            return 0;
        } else if (arg == "--version") {
            say(1, version);
            return 0;
        } else {
            say(2, "pgn2pos: unknown option '");
            say(2, arg);
            say(2, "'\n");
            say(2, usage);
            return 2;
        }
    }

    // Every file is opened before anything is read, so that a wrong name
    // stops the run before any output.
    file_list files;
    files.fds = static_cast<int*>(std::malloc(sizeof(int) * (name_count + 1)));
    if (files.fds == nullptr) {
        say(2, "pgn2pos: out of memory\n");
        return 2;
    }
    for (std::size_t i = 0; i < name_count; ++i) {
        const char* name = names[i];
        if (std::string_view(name) == "-") {
            files.fds[files.count++] = 0;
            continue;
        }
        const int fd = ::open(name, O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            const int error = errno;
            say(2, "pgn2pos: ");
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

    if (opts.jobs != 1) widen_pipe(1);
    int out = 1, err = 2;
    const int status = pgn2pos::run({read_files, &files}, io::fd_sink(&out), io::fd_sink(&err), opts);
    std::free(files.fds);
    return status;
}
