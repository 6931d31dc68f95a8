/*
 * Finds the offsets at which games begin, either to choose cut points for splitting an input or to
 * check two given offsets. Both write_splits and find_part pull starts one by one from a
 * start_scanner, which drops the reader's other events and counts the games. Ask ready() before
 * next(), and read_error() once next() returns false, since a failed read looks the same there as
 * the end of the input.
 */
#include "pgn2pos/split.h"

#include <cerrno>
#include <cstdlib>
#include <new>

#include "io/byte_io.h"
#include "io/failure.h"
#include "pgn2pos/pgn2pos.h"
#include "pgn2pos/pgn_reader.h"

namespace pgn2pos {

namespace {

// A reader of its own memory (from malloc: it holds a 64 KiB buffer), and
// the game starts it reads one after another.
class start_scanner {
public:
    explicit start_scanner(io::byte_source input) {
        memory_ = std::malloc(sizeof(pgn_reader));
        if (memory_ != nullptr) reader_ = ::new (memory_) pgn_reader(input);
    }
    // A copy would destroy the same reader and free the same memory a second time.
    start_scanner(const start_scanner&) = delete;
    start_scanner& operator=(const start_scanner&) = delete;
    ~start_scanner() {
        if (reader_ != nullptr) reader_->~pgn_reader();
        std::free(memory_);
    }
    bool ready() const { return reader_ != nullptr; }

    // The next game's start; false at the end of the input or a failed read.
    bool next(game_start& start) {
        for (;;) {
            const event e = reader_->next();
            if (e.kind == event_kind::end_of_input || e.kind == event_kind::read_failed) return false;
            if (e.kind != event_kind::game_start) continue;
            start = {reader_->game_place(), games_};
            ++games_;
            return true;
        }
    }
    int read_error() const { return reader_->read_error(); }

private:
    void* memory_ = nullptr;
    pgn_reader* reader_ = nullptr;
    std::uint64_t games_ = 0;
};

// Byte k * size / parts, rounded down, for k < parts <= max_split_parts
// (k * (size % parts) < parts * parts, which does not overflow).
std::uint64_t target(std::uint64_t k, std::uint64_t size, std::uint64_t parts) {
    // Multiplying k by size directly could overflow for a huge input. For 10 bytes in 4 parts and
    // k = 3 this gives 3 * 2 + 3 * 2 / 4 = 7, the same as 30 / 4.
    return k * (size / parts) + k * (size % parts) / parts;
}

}  // namespace

int write_splits(io::byte_source input, std::uint64_t size, std::uint64_t parts, io::byte_sink output,
                 io::byte_sink diagnostics) {
    start_scanner scanner(input);
    if (!scanner.ready()) {
        io::tell_failure("pgn2pos", "memory", ENOMEM, diagnostics);
        return status_io_failure;
    }
    io::output_buffer out(output);
    std::uint64_t k = 1;
    game_start start;
    while (k < parts && scanner.next(start)) {
        // Byte 0 needs its own test: with 3 bytes and 10 parts, target(1) is 0 and the first game
        // would pass. One start can meet several targets: with 1000 bytes in 4 parts, a start at
        // 600 covers 250 and 500, is written once, and k moves on to 3.
        if (start.at.offset == 0 || start.at.offset < target(k, size, parts)) continue;
        // Three 64-bit decimals of at most 20 digits and three separators take at most 63 bytes.
        io::output_buffer::cursor c = out.open_cursor(64);
        unsigned char* p = io::put_decimal(c.at, start.at.offset);
        *p++ = '\t';
        p = io::put_decimal(p, start.games_before + 1);
        *p++ = '\t';
        p = io::put_decimal(p, start.at.line);
        *p++ = '\n';
        c.at = p;
        out.close_cursor(c);
        while (k < parts && target(k, size, parts) <= start.at.offset) ++k;
    }
    if (io::tell_end_failure("pgn2pos", out.flush(), scanner.read_error(), diagnostics)) return status_io_failure;
    return status_done;
}

part_check find_part(io::byte_source input, std::uint64_t size, std::uint64_t from, std::uint64_t to,
                     std::uint64_t first_game, std::uint64_t first_line, game_start& start, int& read_error) {
    read_error = 0;
    start = game_start{};
    // The input's first byte: game 1, line 1.
    bool from_found = from == 0;
    // A 0 leaves the game or line unchecked, so only values above 1 contradict the first byte.
    if (from_found && (first_game > 1 || first_line > 1)) return part_check::from_not_a_start;
    bool to_found = to == size;
    if (from_found && to_found) return part_check::ok;
    start_scanner scanner(input);
    if (!scanner.ready()) {
        read_error = ENOMEM;
        return part_check::read_failed;
    }
    game_start s;
    while ((!from_found || !to_found) && scanner.next(s)) {
        if (s.at.offset == from && !from_found) {
            from_found =
                (first_game == 0 || s.games_before + 1 == first_game) && (first_line == 0 || s.at.line == first_line);
            if (!from_found) return part_check::from_not_a_start;
            start = s;
        }
        if (s.at.offset == to) to_found = true;
        if (s.at.offset > from && !from_found) return part_check::from_not_a_start;
        // Starts come in rising order, so one beyond `to` proves that no game begins there: with
        // starts at 0, 400 and 900, a `to` of 500 fails at 900.
        if (s.at.offset > to && !to_found) return part_check::to_not_a_start;
    }
    // Tested before the two flags, since after a failed read a missing start proves nothing.
    if (scanner.read_error() != 0) {
        read_error = scanner.read_error();
        return part_check::read_failed;
    }
    if (!from_found) return part_check::from_not_a_start;
    return to_found ? part_check::ok : part_check::to_not_a_start;
}

}  // namespace pgn2pos
