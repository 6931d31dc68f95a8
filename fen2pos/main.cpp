// fen2pos [--normalize] [FILE]: the options, the file, and the run over it
// with standard output and standard error.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>

#include "fen2pos/fen2pos.h"
#include "io/byte_io.h"

namespace {

constexpr std::string_view usage = "usage: fen2pos [--normalize] [FILE]\n";

constexpr std::string_view help =
    "usage: fen2pos [--normalize] [FILE]\n"
    "Reads positions from FILE, or standard input (also for FILE -): lines of\n"
    "FEN (six fields or four), EPD (four fields and operations: bm, am, id,\n"
    "c0-c9, dm), or a puzzle CSV whose first line is its header\n"
    "(PuzzleId,FEN,Moves,Rating,...); writes one position record for each\n"
    "good line, with its move, or -0000 for none:\n"
    "  6k1/5ppp/8/8/8/8/8/R5K1/ w Ra1a8 mate.1\n"
    "\n"
    "  --normalize  instead of records, the checked positions as FEN\n"
    "  --help       show this help and exit\n"
    "  --version    show the version and exit\n"
    "\n"
    "Exit status: 0 every line converted, 1 a bad line skipped (one line on\n"
    "standard error for each), 2 wrong usage or a failed read or write.\n";

constexpr std::string_view version = "fen2pos 1.0\n";

void say(int fd, std::string_view text) {
    io::byte_sink sink = io::fd_sink(&fd);
    sink.write(sink.context, reinterpret_cast<const unsigned char*>(text.data()), text.size());
}

}  // namespace

int main(int argc, char** argv) {
    fen2pos::options opts;
    const char* name = nullptr;
    bool options_ended = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (options_ended || arg == "-" || !arg.starts_with("-")) {
            if (name != nullptr) {
                say(2, "fen2pos: more than one FILE\n");
                say(2, usage);
                return 2;
            }
            name = argv[i];
        } else if (arg == "--") {
            options_ended = true;
        } else if (arg == "--normalize") {
            opts.normalize = true;
        } else if (arg == "--help") {
            say(1, help);
            return 0;
        } else if (arg == "--version") {
            say(1, version);
            return 0;
        } else {
            say(2, "fen2pos: unknown option '");
            say(2, arg);
            say(2, "'\n");
            say(2, usage);
            return 2;
        }
    }
    int in = 0;
    if (name != nullptr && std::string_view(name) != "-") {
        in = ::open(name, O_RDONLY | O_CLOEXEC);
        if (in < 0) {
            const int error = errno;
            say(2, "fen2pos: ");
            say(2, name);
            say(2, ": ");
            say(2, std::strerror(error));
            say(2, "\n");
            return 2;
        }
    }
    int out = 1, err = 2;
    return fen2pos::run(io::fd_source(&in), io::fd_sink(&out), io::fd_sink(&err), opts);
}
