// pgn2pos [--first] [--fen [--tags=LIST] [--header]] [--jobs=N] [FILE]...: the options, the files,
// and the run over them as one input, with standard output and standard
// error; pgn2pos --split=N FILE, the places to split FILE at; and the run
// over the part of FILE that --from and --to name.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "io/byte_io.h"
#include "io/failure.h"
#include "io/program.h"
#include "pgn2pos/pgn2pos.h"
#include "pgn2pos/split.h"

namespace {

constexpr std::string_view usage =
    "usage: pgn2pos [--first] [--fen [--tags=LIST] [--header]] [--jobs=N] [FILE]...\n"
    "       pgn2pos --split=N FILE\n"
    "       pgn2pos [OPTION]... --from=OFFSET --to=OFFSET --first-game=G --first-line=L FILE\n";

constexpr std::string_view help =
    "usage: pgn2pos [--first] [--fen [--tags=LIST] [--header]] [--jobs=N] [FILE]...\n"
    "       pgn2pos --split=N FILE\n"
    "       pgn2pos [OPTION]... --from=OFFSET --to=OFFSET --first-game=G --first-line=L FILE\n"
    "Reads chess games in PGN from the FILEs in turn, or from standard input\n"
    "(also for FILE -), and writes one position record for each move of each\n"
    "game's main line, the position before the move:\n"
    "  rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR/ w Pe2e4 game 1, 1. e4\n"
    "\n"
    "  --first    one record a game: its first position, with its first move\n"
    "             where it has one (-0000 where it has none: a puzzle's)\n"
    "  --fen      instead of records, lines of FEN, UCI move, SAN and game\n"
    "             number, between tabs\n"
    "  --tags=LIST  with --fen, after the game number one column for each tag\n"
    "             that LIST names (Site,WhiteElo,...): its value in the game\n"
    "  --header   with --fen, a first line naming the columns\n"
    "  -j, --jobs=N  convert games in N threads (0: one per core; 1, the\n"
    "             default: one); the output is the same\n"
    "  --split=N  write where to cut FILE into N near equal parts at games'\n"
    "             starts: N-1 lines of the offset, the game and the line\n"
    "  --from=OFFSET, --to=OFFSET, --first-game=G, --first-line=L\n"
    "             convert only the part of FILE between two such offsets (or\n"
    "             its start and end), numbered as in the whole run\n"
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

// A decimal number of at most 19 digits in `text`; false when it is not one.
bool read_number(std::string_view text, std::uint64_t& value) {
    if (text.empty() || text.size() > 19) return false;
    std::uint64_t n = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        n = n * 10 + static_cast<std::uint64_t>(c - '0');
    }
    value = n;
    return true;
}

// The options that take a number: --split's, then the part's.
constexpr std::string_view number_options[] = {"--split=", "--from=", "--to=", "--first-game=", "--first-line="};
int number_option(std::string_view arg) {
    for (int k = 0; k < 5; ++k) {
        if (arg.starts_with(number_options[k])) return k;
    }
    return -1;
}

// The part of a file that --from, --to, --first-game and --first-line
// name (0 where one is not given; --to, where not given, the file's end).
struct part_options {
    bool given = false;
    bool to_given = false;
    std::uint64_t value[4] = {};  // from, to, first game, first line
};

constexpr io::program program{"pgn2pos", usage};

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

// A source of a file's bytes from where it stands, `left` of them at most.
struct file_part {
    int fd;
    std::uint64_t left;
};

std::ptrdiff_t read_file_part(void* context, unsigned char* buffer, std::size_t capacity) {
    auto* in = static_cast<file_part*>(context);
    const std::size_t most = in->left < capacity ? static_cast<std::size_t>(in->left) : capacity;
    if (most == 0) return 0;
    const std::ptrdiff_t n = io::fd_source(&in->fd).read(&in->fd, buffer, most);
    if (n > 0) in->left -= static_cast<std::uint64_t>(n);
    return n;
}

// `value` in decimal, written in `digits`.
std::string_view decimal(unsigned char (&digits)[20], std::uint64_t value) {
    const unsigned char* end = io::put_decimal(digits, value);
    return {reinterpret_cast<const char*>(digits), static_cast<std::size_t>(end - digits)};
}

// One FILE, as --split and the part's options take it: opened, a regular
// file, and its size; -1 after saying what is wrong.
int open_one_file(char** names, std::size_t count, const char* what, std::uint64_t& size) {
    if (count != 1 || std::string_view(names[0]) == "-") {
        io::usage_error(program, {what, " takes one FILE, not standard input"});
        return -1;
    }
    const int fd = ::open(names[0], O_RDONLY | O_CLOEXEC);
    struct stat st;
    if (fd < 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const int error = fd < 0 ? errno : EINVAL;
        int err = 2;
        io::tell_file_failure(program, names[0],
                              fd >= 0 && error == EINVAL ? "not a regular file" : std::strerror(error),
                              io::fd_sink(&err));
        if (fd >= 0) ::close(fd);
        return -1;
    }
    size = static_cast<std::uint64_t>(st.st_size);
    return fd;
}

// --split=N FILE.
int split(char** names, std::size_t count, std::uint64_t parts) {
    std::uint64_t size = 0;
    int fd = open_one_file(names, count, "--split", size);
    if (fd < 0) return 2;
    int out = 1, err = 2;
    const int status = pgn2pos::write_splits(io::fd_source(&fd), size, parts, io::fd_sink(&out), io::fd_sink(&err));
    ::close(fd);
    return status;
}

// The part of FILE from --from to --to, checked to be one that --split
// could give, converted with its numbers.
int convert_part(char** names, std::size_t count, const part_options& part, const pgn2pos::options& opts) {
    std::uint64_t size = 0;
    int fd = open_one_file(names, count, "--from", size);
    if (fd < 0) return 2;
    const std::uint64_t from = part.value[0], to = part.to_given ? part.value[1] : size;
    pgn2pos::game_start start;
    int read_error = 0;
    const pgn2pos::part_check check =
        from > size ? pgn2pos::part_check::from_not_a_start
        : from > to || to > size
            ? pgn2pos::part_check::to_not_a_start
            : pgn2pos::find_part(io::fd_source(&fd), size, from, to, part.value[2], part.value[3], start, read_error);
    int out = 1, err = 2;
    int status = 2;
    switch (check) {
        case pgn2pos::part_check::ok:
            if (::lseek(fd, static_cast<off_t>(from), SEEK_SET) < 0) {
                io::tell_failure("pgn2pos", "read", errno, io::fd_sink(&err));
                break;
            }
            {
                file_part in{fd, to - from};
                if (opts.jobs != 1) widen_pipe(1);
                status = pgn2pos::run_part({read_file_part, &in}, start.at, start.games_before, io::fd_sink(&out),
                                           io::fd_sink(&err), opts);
            }
            break;
        case pgn2pos::part_check::from_not_a_start: {
            unsigned char digits[20];
            io::usage_error(program,
                            {"no game that --split gives begins at --from=", decimal(digits, from),
                             part.value[2] != 0 || part.value[3] != 0 ? " (or not that game at that line)" : ""});
            break;
        }
        case pgn2pos::part_check::to_not_a_start: {
            unsigned char digits[20];
            io::usage_error(program, {"--to=", decimal(digits, to),
                                      " is neither where a game after --from begins nor the end of the file"});
            break;
        }
        case pgn2pos::part_check::read_failed:
            io::tell_failure("pgn2pos", read_error == ENOMEM ? "memory" : "read", read_error, io::fd_sink(&err));
            break;
    }
    ::close(fd);
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    pgn2pos::options opts;
    std::uint64_t split_parts = 0;
    part_options part;
    // The operands are gathered at the front of argv, then opened into
    // descriptors (at most one for each argument, or standard input).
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
        } else if (arg == "--first") {
            opts.first_only = true;
        } else if (arg == "--fen") {
            opts.fen = true;
        } else if (arg == "--header") {
            opts.header = true;
        } else if (arg.starts_with("--tags=")) {
            std::string_view list = arg;
            list.remove_prefix(7);
            if (!pgn2pos::tag_list_ok(list)) {
                return io::usage_error(program, {"bad list of tags '", list,
                                                 "' (1 to 64 names of letters, digits and _, between commas)"});
            }
            opts.tags = list;
        } else if (arg.starts_with("--jobs=") || arg == "-j" || (arg.starts_with("-j") && arg.size() > 2)) {
            // (remove_prefix, since substr could throw and needs the C++
            // runtime library)
            std::string_view number = arg;
            number.remove_prefix(arg.starts_with("--jobs=") ? 7 : 2);
            if (arg == "-j" && i + 1 < argc) number = argv[++i];
            if (!read_jobs(number, opts.jobs)) {
                return io::usage_error(program, {"bad number of jobs '", number, "' (0 to 1024)"});
            }
        } else if (const int k = number_option(arg); k >= 0) {
            std::string_view number = arg;
            number.remove_prefix(number_options[k].size());
            std::uint64_t& value = k == 0 ? split_parts : part.value[k - 1];
            if (!read_number(number, value) || (k == 0 && (value == 0 || value > pgn2pos::max_split_parts))) {
                return io::usage_error(
                    program, {"bad number '", number, "' for ", number_options[k], k == 0 ? "N (1 to 1000000)" : ""});
            }
            if (k > 0) part.given = true;
            if (k == 2) part.to_given = true;
        } else if (arg == "--help") {
            io::say(1, help);
            return 0;
        } else if (arg == "--version") {
            io::say(1, version);
            return 0;
        } else {
            return io::unknown_option(program, arg);
        }
    }

    if (!opts.fen && (opts.header || !opts.tags.empty())) {
        return io::usage_error(program, {opts.header ? "--header needs --fen" : "--tags needs --fen"});
    }
    if (split_parts != 0 && part.given) {
        return io::usage_error(program, {"--split takes no part of the file"});
    }
    if (split_parts != 0) return split(names, name_count, split_parts);
    if (part.given) return convert_part(names, name_count, part, opts);

    int out = 1, err = 2;
    io::input_files files;
    if (!io::open_files(program, names, name_count, io::fd_sink(&err), files)) return 2;
    if (opts.jobs != 1) widen_pipe(1);
    const int status = pgn2pos::run(io::files_source(&files), io::fd_sink(&out), io::fd_sink(&err), opts);
    io::close_files(files);
    return status;
}
