// What the threads of --jobs share: the parts of the input, each with what
// its conversion wrote, in a store of slots under one lock. The input side
// (jobs_input.h) fills the slots in the order of the input, the workers
// convert them, the output side (jobs_output.h) writes them in that order
// and frees their slots.
//
// Built on POSIX threads and malloc, like the rest of the program, without
// the C++ runtime library (see CMakeLists.txt).
#pragma once

#include <pthread.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "pgn2pos/convert_games.h"
#include "pgn2pos/pgn2pos.h"
#include "pgn2pos/pgn_reader.h"

namespace pgn2pos::jobs {

// The parts held at a time by `jobs` workers.
inline std::size_t max_parts(unsigned jobs) { return 2 * static_cast<std::size_t>(jobs) + 2; }

// Bytes in a block of malloc'd memory that grows; `failed` once it could
// not.
struct bytes {
    unsigned char* data = nullptr;
    std::size_t size = 0;
    std::size_t capacity = 0;
    bool failed = false;

    bool reserve(std::size_t more) {
        if (capacity - size >= more) return true;
        std::size_t wanted = capacity < 4096 ? 4096 : capacity;
        while (wanted - size < more) wanted *= 2;
        void* grown = std::realloc(data, wanted);
        if (grown == nullptr) {
            failed = true;
            return false;
        }
        data = static_cast<unsigned char*>(grown);
        capacity = wanted;
        return true;
    }
    void append(const unsigned char* from, std::size_t n) {
        if (n == 0 || !reserve(n)) return;
        std::memcpy(data + size, from, n);
        size += n;
    }
    // Empty, its memory kept for the next part in its slot.
    void clear() {
        size = 0;
        failed = false;
    }
    void release() {
        std::free(data);
        *this = bytes{};
    }
};

// A part of the input: from a game's start to the next part's, with what
// its conversion wrote. Its lines on standard error are kept in `lines`,
// each as the size of `out` when it came (8 bytes), its length (4 bytes)
// and its bytes.
struct part {
    bytes input;
    place from;
    std::uint64_t games_before = 0;
    int read_error = 0;          // the input failed after these bytes
    bool out_of_memory = false;  // its bytes could not all be kept
    bytes out;
    bytes lines;
    conversion_end end;
    bool done = false;
};

class ordered_output;

// What the threads share, under `lock`. Parts are numbered in the order of
// the input; part k lives in slot k % slot_count until it is written.
struct part_store {
    pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;
    pthread_cond_t part_ready = PTHREAD_COND_INITIALIZER;  // for the workers
    pthread_cond_t part_done = PTHREAD_COND_INITIALIZER;   // for the writer
    pthread_cond_t slot_free = PTHREAD_COND_INITIALIZER;   // for the input side
    part* slots = nullptr;
    std::size_t slot_count = 0;
    std::size_t handed = 0;   // parts handed out by the input side
    std::size_t claimed = 0;  // parts taken by the workers
    std::size_t written = 0;  // parts written
    bool split_done = false;  // no part will be handed out any more
    bool stop = false;        // a write failed: stop reading
    options opts;
    ordered_output* output = nullptr;
    bool any_cut = false;
    int read_error = 0;
    int write_error = 0;  // the first failed write
    bool out_of_memory = false;
};

}  // namespace pgn2pos::jobs
