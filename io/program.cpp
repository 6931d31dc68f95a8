/*
 * Arguments are sorted into options and operands, and the operands become one continuous input.
 * open_files fills an input_files with descriptors, read_files works through them behind
 * files_source, and close_files releases them. All three share that struct, which must stay where
 * it is in between, since its fds may point into it.
 */
#include "io/program.h"

#include <fcntl.h>
#include <unistd.h>

#include <cassert>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace io {

void say(int fd, std::string_view text) {
    const byte_sink sink = fd_sink(&fd);
    sink.write(sink.context, reinterpret_cast<const unsigned char*>(text.data()), text.size());
}

argument kind_of(std::string_view arg, bool options_ended) {
    // An empty argument does not begin with "-", so it counts as an operand too.
    if (options_ended || arg == "-" || !arg.starts_with("-")) return argument::operand;
    return arg == "--" ? argument::end_of_options : argument::option;
}

int usage_error(const program& p, std::initializer_list<std::string_view> parts) {
    say(2, p.name);
    say(2, ": ");
    for (std::string_view part : parts) say(2, part);
    say(2, "\n");
    say(2, p.usage);
    return 2;
}

int unknown_option(const program& p, std::string_view arg) { return usage_error(p, {"unknown option '", arg, "'"}); }

void tell_file_failure(const program& p, const char* file, const char* reason, byte_sink diagnostics) {
    for (const char* part : {p.name, ": ", file, ": ", reason, "\n"}) {
        diagnostics.write(diagnostics.context, reinterpret_cast<const unsigned char*>(part), std::strlen(part));
    }
}

namespace {

std::ptrdiff_t read_files(void* context, unsigned char* buffer, std::size_t capacity) {
    auto* files = static_cast<input_files*>(context);
    assert(files->current < files->count);
    for (;;) {
        int fd = files->fds[files->current];
        const std::ptrdiff_t n = fd_source(&fd).read(&fd, buffer, capacity);
        // A 0 would end the whole input, so an earlier file's end moves on to the next file within
        // the same call. At the last file `current` stays put, and a failure returns without
        // moving on.
        if (n != 0 || files->current + 1 == files->count) return n;
        ++files->current;
    }
}

}  // namespace

bool open_files(const program& p, char* const* names, std::size_t count, byte_sink diagnostics, input_files& files) {
    files = input_files{};
    // Up to one name needs only the descriptor inside the struct, so malloc is left for two or
    // more.
    if (count <= 1) {
        files.fds = &files.one;
    } else {
        files.fds = static_cast<int*>(std::malloc(sizeof(int) * count));
        if (files.fds == nullptr) {
            const char line[] = ": out of memory\n";
            diagnostics.write(diagnostics.context, reinterpret_cast<const unsigned char*>(p.name), std::strlen(p.name));
            diagnostics.write(diagnostics.context, reinterpret_cast<const unsigned char*>(line), sizeof line - 1);
            return false;
        }
    }
    for (std::size_t i = 0; i < count; ++i) {
        if (std::string_view(names[i]) == "-") {
            files.fds[files.count++] = 0;
            continue;
        }
        const int fd = ::open(names[i], O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            // Saved at once, since later calls may change errno.
            const int error = errno;
            tell_file_failure(p, names[i], std::strerror(error), diagnostics);
            // count covers only descriptors already stored: if the third name fails, the first two
            // are closed.
            close_files(files);
            return false;
        }
        files.fds[files.count++] = fd;
    }
    if (files.count == 0) files.fds[files.count++] = 0;
    return true;
}

byte_source files_source(input_files* files) { return {read_files, files}; }

void close_files(input_files& files) {
    for (std::size_t i = 0; i < files.count; ++i) {
        if (files.fds[i] != 0) ::close(files.fds[i]);
    }
    if (files.fds != &files.one) std::free(files.fds);
    // With count 0 and fds null, a second call closes nothing and frees only a null pointer.
    files = input_files{};
}

}  // namespace io
