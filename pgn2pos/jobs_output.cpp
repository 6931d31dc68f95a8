/*
 * Rebuilds one ordered output stream from parts converted out of order. The writer thread waits
 * for the part next in input order, replays its records and lines with the lock released, then
 * takes the lock again to merge its outcome into the store and free its slot. Records gather in a
 * buffer, and the last of them may still be there when the thread ends, so a final flush() is left
 * to its caller.
 */
#include "pgn2pos/jobs_output.h"

#include <pthread.h>

#include <cstdint>
#include <cstring>

#include "pgn2pos/convert_games.h"
#include "pgn2pos/jobs_parts.h"

namespace pgn2pos::jobs {

void ordered_output::records(const unsigned char* p, std::size_t n) {
    while (n > 0 && error_ == 0) {
        if (used_ > capacity - room_ && flush() != 0) return;
        // The records that start within the room are kept, through the end
        // of the one that holds its last byte.
        const std::size_t room = capacity - room_ - used_;
        // With capacity 1000 and room_ 100, used_ 880 leaves room 20; for 30-byte records the
        // search from p + 20 finds the feed at p[29], so 30 bytes are taken and the next pass
        // flushes at 910. This stays in the buffer as long as no record exceeds room_ bytes.
        std::size_t take = n;
        if (n > room) {
            const void* feed = std::memchr(p + room, '\n', n - room);
            if (feed != nullptr) take = static_cast<std::size_t>(static_cast<const unsigned char*>(feed) - p) + 1;
        }
        std::memcpy(buffer_ + used_, p, take);
        used_ += take;
        p += take;
        n -= take;
    }
}

void ordered_output::line(const unsigned char* p, std::size_t n) {
    if (error_ != 0) return;
    flush();
    diagnostics_.write(diagnostics_.context, p, n);
}

int ordered_output::flush() {
    if (used_ > 0 && error_ == 0) error_ = out_.write(out_.context, buffer_, used_);
    used_ = 0;
    return error_;
}

void ordered_output::replay(const part& p) {
    std::size_t written = 0, at = 0;
    while (at < p.lines.size && error_ == 0) {
        std::uint64_t offset;
        std::uint32_t length;
        // Copied out because entries follow text of any length and may be unaligned. Offsets count
        // from the start of `out`: with 120 and then 300, bytes 0 to 119 precede the first line
        // and 120 to 299 the second.
        std::memcpy(&offset, p.lines.data + at, sizeof offset);
        std::memcpy(&length, p.lines.data + at + sizeof offset, sizeof length);
        at += sizeof offset + sizeof length;
        records(p.out.data + written, static_cast<std::size_t>(offset) - written);
        written = static_cast<std::size_t>(offset);
        line(p.lines.data + at, length);
        at += length;
    }
    records(p.out.data + written, p.out.size - written);
}

namespace {

int write_records(void* context, const unsigned char* data, std::size_t size) {
    auto* o = static_cast<ordered_output*>(context);
    o->records(data, size);
    return o->error();
}

int write_line(void* context, const unsigned char* data, std::size_t size) {
    static_cast<ordered_output*>(context)->line(data, size);
    return 0;
}

}  // namespace

io::byte_sink ordered_output::record_sink() { return {write_records, this}; }
io::byte_sink ordered_output::line_sink() { return {write_line, this}; }

void* write_parts(void* store) {
    auto* s = static_cast<part_store*>(store);
    pthread_mutex_lock(&s->lock);
    for (;;) {
        // `done` counts only below `handed`; past that, the slot may still hold an earlier part.
        while (!(s->written < s->handed && s->slots[s->written % s->slot_count].done) &&
               !(s->split_done && s->written == s->handed)) {
            pthread_cond_wait(&s->part_done, &s->lock);
        }
        if (s->written == s->handed) break;
        part& p = s->slots[s->written % s->slot_count];
        pthread_mutex_unlock(&s->lock);
        // After a failure, parts are still taken and their slots freed, but not replayed.
        if (s->output->error() == 0 && s->write_error == 0) s->output->replay(p);
        const conversion_end end = p.end;
        // A part whose bytes could not be kept ends the run, as memory that
        // one thread could not get.
        const bool no_memory = end.out_of_memory || p.out_of_memory || p.input.failed || p.out.failed || p.lines.failed;
        const int failed = s->output->error() != 0 ? s->output->error() : no_memory ? 0 : end.write_error;
        pthread_mutex_lock(&s->lock);
        s->any_cut = s->any_cut || end.any_cut;
        if (end.read_error != 0) s->read_error = end.read_error;
        if (no_memory) s->out_of_memory = true;
        if (failed != 0 && s->write_error == 0) s->write_error = failed;
        if (failed != 0 || no_memory) s->stop = true;
        // Only now may the slot be refilled, so `p` must not be used after this.
        ++s->written;
        pthread_cond_broadcast(&s->slot_free);
    }
    pthread_mutex_unlock(&s->lock);
    return nullptr;
}

}  // namespace pgn2pos::jobs
