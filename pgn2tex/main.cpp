// pgn2tex [--letters] [--clocks] [--diagrams=LIST] [--one-per-page] [--body]
// [FILE]...: the options, the files, and the run over them as one input,
// with standard output and standard error.
#include <string_view>

#include "io/byte_io.h"
#include "io/program.h"
#include "pgn2tex/pgn2tex.h"

namespace {

constexpr std::string_view usage =
    "usage: pgn2tex [--letters] [--clocks] [--diagrams=LIST] [--one-per-page] [--body] [FILE]...\n";
// The --diagrams items and defaults described here have to be kept in step with read_diagrams and
// the option's defaults.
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

constexpr io::program program{"pgn2tex", usage};

}  // namespace

int main(int argc, char** argv) {
    pgn2tex::options opts;
    // Operands are packed into argv's own slots, which needs no allocation: for `--letters a.pgn
    // --body b.pgn`, a.pgn moves from argv[2] to argv[1] and b.pgn from argv[4] to argv[2].
    char** names = argv + 1;
    std::size_t name_count = 0;
    bool options_ended = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        const io::argument kind = io::kind_of(arg, options_ended);
        if (kind == io::argument::operand) {
            names[name_count++] = argv[i];  // never past argv[i] itself
        } else if (kind == io::argument::end_of_options) {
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
            // 11 is the length of `--diagrams=`, so `--diagrams=every=5,last` leaves
            // `every=5,last`.
            list.remove_prefix(11);
            // read_diagrams replaces opts.diagrams as a whole, and only on success, so of two
            // --diagrams options the later one holds and their items are not joined. An empty list
            // is refused.
            if (!pgn2tex::read_diagrams(list, opts.diagrams)) {
                return io::usage_error(program, {"bad list of diagrams '", list, "'"});
            }
        } else if (arg == "--help") {
            // Acts at once, in argument order: a bad option before --help still gives its usage
            // error, while what follows is not looked at and no file is opened.
            io::say(1, help);
            return 0;
        } else if (arg == "--version") {
            io::say(1, version);
            return 0;
        } else {
            return io::unknown_option(program, arg);
        }
    }

    // fd_sink takes the addresses of these, so they are variables that outlive the run.
    int out = 1, err = 2;
    io::input_files files;
    // Opening comes before run, so a failure here ends the program before the document's preamble
    // is written.
    if (!io::open_files(program, names, name_count, io::fd_sink(&err), files)) return 2;
    const int status = pgn2tex::run(io::files_source(&files), io::fd_sink(&out), io::fd_sink(&err), opts);
    // The source given to run points at `files`, so closing has to wait until run has returned.
    io::close_files(files);
    return status;
}
