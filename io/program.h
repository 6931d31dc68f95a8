// What every program's main does the same way: its lines on standard
// output and standard error, what an argument is, the usage error, and the
// FILEs read in turn as one input.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <string_view>

#include "io/byte_io.h"

namespace io {

// A program's name, as its lines begin with it, and its usage text, said
// after a usage error (empty for none).
struct program {
    const char* name;
    std::string_view usage;
};

// Writes `text` whole on `fd`; a failure to write it is not reported.
void say(int fd, std::string_view text);

// What an argument is: a FILE (any argument after `--`, `-` for standard
// input, and what does not begin with `-`), the `--` that ends the options,
// or an option.
enum class argument { operand, end_of_options, option };
argument kind_of(std::string_view arg, bool options_ended);

// Says "NAME: ", the `parts` and a line feed on standard error, then the
// usage; returns 2, the exit status of wrong usage.
int usage_error(const program& p, std::initializer_list<std::string_view> parts);

// The usage error for an option the program does not know:
// "NAME: unknown option 'ARG'".
int unknown_option(const program& p, std::string_view arg);

// Says "NAME: FILE: REASON" and a line feed on `diagnostics`: the line for
// a FILE that cannot be opened or read as asked.
void tell_file_failure(const program& p, const char* file, const char* reason, byte_sink diagnostics);

// The FILEs read one after another as one input: their descriptors, and
// the one being read. Not to be copied once opened (`fds` may point at
// `one`).
struct input_files {
    int* fds = nullptr;
    std::size_t count = 0;
    std::size_t current = 0;
    int one = 0;  // the descriptor, when there is at most one FILE
};

// Opens each of `names` (`-` is standard input; no names at all, standard
// input alone), every one before anything is read, so that a wrong name
// stops the run before any output. False after telling which FILE could not
// be opened (with tell_file_failure and strerror), or that memory ran out,
// on `diagnostics`; the files are then closed.
bool open_files(const program& p, char* const* names, std::size_t count, byte_sink diagnostics, input_files& files);

// The bytes of the files opened, one after another; the end when the last
// one ends. A failed read is reported as it is, and stays at that file.
byte_source files_source(input_files* files);

// Closes the files (not standard input) and frees what open_files took.
void close_files(input_files& files);

}  // namespace io
