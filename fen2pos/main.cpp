// fen2pos [--normalize] [FILE]: the options, the file, and the run over it
// with standard output and standard error.
#include <string_view>

#include "fen2pos/fen2pos.h"
#include "io/byte_io.h"
#include "io/program.h"

namespace {

// The first line of the help text below repeats this one, so a change to the options has to be
// made in both.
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

constexpr io::program program{"fen2pos", usage};

}  // namespace

int main(int argc, char** argv) {
    fen2pos::options opts;
    // The operand is gathered in argv's own storage: for "fen2pos --normalize a.epd", argv[2] is
    // copied down to argv[1], where names[0] is then read.
    char** names = argv + 1;
    std::size_t name_count = 0;
    bool options_ended = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        const io::argument kind = io::kind_of(arg, options_ended);
        if (kind == io::argument::operand) {
            // Refused before it is stored, so name_count stays 0 or 1.
            if (name_count == 1) return io::usage_error(program, {"more than one FILE"});
            names[name_count++] = argv[i];  // never past argv[i] itself
        } else if (kind == io::argument::end_of_options) {
            options_ended = true;
        } else if (arg == "--normalize") {
            opts.normalize = true;
        } else if (arg == "--help") {
            // Acts as soon as it is met: "--help a b" shows the help, while "a b --help" has
            // already failed at b.
            io::say(1, help);
            return 0;
        } else if (arg == "--version") {
            io::say(1, version);
            return 0;
        } else {
            return io::unknown_option(program, arg);
        }
    }
    // The sinks are given the addresses of these descriptors, so both variables have to live until
    // the run is over.
    int out = 1, err = 2;
    io::input_files file;
    // With no operand name_count is 0, the case the help describes as reading standard input.
    if (!io::open_files(program, names, name_count, io::fd_sink(&err), file)) return 2;
    // The status is kept so that the files can be closed before it is returned.
    const int status = fen2pos::run(io::files_source(&file), io::fd_sink(&out), io::fd_sink(&err), opts);
    io::close_files(file);
    return status;
}
