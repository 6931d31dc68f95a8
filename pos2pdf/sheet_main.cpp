// pos2pdf-sheet: the document step of pos2pdf, run by it (see sheet.h).
//
//   pos2pdf-sheet [--columns=N] [--paper=a4|letter] [--no-coordinates]
//                 [--board=CM] [--title=TEXT] [--after] [--flip[=mover]] [--letters] [--each]
//                 [--puzzles --answers=FILE]
//
// Reads records on standard input, writes the document on standard output
// and, with --puzzles, the answers to FILE. Exit status: sheet.h's, and 2
// for wrong usage or an answers file that cannot be opened.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>

#include "io/failure.h"
#include "io/program.h"
#include "pos2pdf/sheet.h"

namespace {

// Its usage errors are one line each, with no usage text after them.
constexpr io::program program{"pos2pdf-sheet", ""};

}  // namespace

int main(int argc, char** argv) {
    sheet::options opts;
    const char* answers_name = nullptr;
    bool columns_given = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg.size() == 11 && arg.starts_with("--columns=") && arg[10] >= '1' && arg[10] <= '4') {
            opts.columns = arg[10] - '0';
            columns_given = true;
        } else if (arg.starts_with("--board=") && sheet::valid_board_width(argv[i] + 8)) {
            opts.board = argv[i] + 8;
        } else if (arg.starts_with("--title=")) {
            opts.title = argv[i] + 8;
        } else if (arg == "--paper=a4") {
            opts.size = sheet::paper::a4;
        } else if (arg == "--paper=letter") {
            opts.size = sheet::paper::letter;
        } else if (arg == "--no-coordinates") {
            opts.coordinates = false;
        } else if (arg == "--after") {
            opts.after = true;
        } else if (arg == "--flip") {
            opts.bottom = sheet::view::black;
        } else if (arg == "--flip=mover") {
            opts.bottom = sheet::view::mover;
        } else if (arg == "--letters") {
            opts.letters = true;
        } else if (arg == "--each") {
            opts.each = true;
        } else if (arg == "--puzzles") {
            opts.puzzles = true;
        } else if (arg.starts_with("--answers=") && arg.size() > 10) {
            answers_name = argv[i] + 10;
        } else {
            return io::usage_error(program, {"unknown argument: ", arg});
        }
    }
    // A board's width sets the columns, unless they are given.
    if (!opts.board.empty() && !columns_given) opts.columns = 0;
    if (opts.puzzles && answers_name == nullptr) return io::usage_error(program, {"--puzzles needs --answers=FILE"});
    int answers_fd = -1;
    if (answers_name != nullptr) {
        answers_fd = open(answers_name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (answers_fd < 0) {
            int err = 2;
            io::tell_failure(program.name, "answers file", errno, io::fd_sink(&err));
            return sheet::status_io_failure;
        }
    }
    int in = 0, out = 1, err = 2;
    const int status =
        sheet::run(io::fd_source(&in), io::fd_sink(&out), io::fd_sink(&answers_fd), io::fd_sink(&err), opts);
    if (answers_fd >= 0 && close(answers_fd) != 0 && status == sheet::status_done) {
        io::tell_failure(program.name, "write", errno, io::fd_sink(&err));
        return sheet::status_io_failure;
    }
    return status;
}
