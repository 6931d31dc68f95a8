// run_jobs (jobs.h): the threads started and joined, the workers that
// convert the parts, and the rest of the input converted here when the
// input side leaves it.
#include "pgn2pos/jobs.h"

#include <pthread.h>
#include <sched.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>

#include "io/byte_io.h"
#include "pgn2pos/convert_games.h"
#include "pgn2pos/jobs_input.h"
#include "pgn2pos/jobs_output.h"
#include "pgn2pos/jobs_parts.h"

namespace pgn2pos {

namespace {

using jobs::part;
using jobs::part_store;

// The cores this process may run on (taskset, a container's share), or
// those online.
unsigned cores() {
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) {
        return static_cast<unsigned>(CPU_COUNT(&set));
    }
    const long online = sysconf(_SC_NPROCESSORS_ONLN);
    return online > 0 ? static_cast<unsigned>(online) : 1;
}

int append_out(void* context, const unsigned char* data, std::size_t size) {
    auto* p = static_cast<part*>(context);
    p->out.append(data, size);
    return p->out.failed ? ENOMEM : 0;
}

int append_line(void* context, const unsigned char* data, std::size_t size) {
    auto* p = static_cast<part*>(context);
    const std::uint64_t at = p->out.size;
    const auto length = static_cast<std::uint32_t>(size);
    p->lines.append(reinterpret_cast<const unsigned char*>(&at), sizeof at);
    p->lines.append(reinterpret_cast<const unsigned char*>(&length), sizeof length);
    p->lines.append(data, size);
    return 0;
}

// A part's input, and then its read error, if any.
struct part_input {
    const part* p;
    std::size_t at;
};

std::ptrdiff_t read_part(void* context, unsigned char* buffer, std::size_t capacity) {
    auto* in = static_cast<part_input*>(context);
    const std::size_t left = in->p->input.size - in->at;
    if (left == 0 && in->p->read_error != 0) {
        errno = in->p->read_error;
        return -1;
    }
    const std::size_t n = left < capacity ? left : capacity;
    if (n > 0) std::memcpy(buffer, in->p->input.data + in->at, n);
    in->at += n;
    return static_cast<std::ptrdiff_t>(n);
}

// A worker's thread: converts the parts it claims, each into its own
// bytes, until no part is left.
void* work(void* store) {
    auto* s = static_cast<part_store*>(store);
    // The converter's memory, kept for all the parts; without it, each part
    // asks for its own (and tells when there is none).
    void* workspace = std::malloc(workspace_size());
    pthread_mutex_lock(&s->lock);
    for (;;) {
        while (s->claimed == s->handed && !s->split_done) pthread_cond_wait(&s->part_ready, &s->lock);
        if (s->claimed == s->handed) break;
        part& p = s->slots[s->claimed++ % s->slot_count];
        pthread_mutex_unlock(&s->lock);
        part_input in{&p, 0};
        const io::byte_source input{read_part, &in};
        const io::byte_sink out{append_out, &p}, lines{append_line, &p};
        p.end = workspace != nullptr ? convert_games_in(workspace, input, p.from, p.games_before, out, lines, s->opts)
                                     : convert_games(input, p.from, p.games_before, out, lines, s->opts);
        pthread_mutex_lock(&s->lock);
        p.done = true;
        pthread_cond_broadcast(&s->part_done);
    }
    pthread_mutex_unlock(&s->lock);
    std::free(workspace);
    return nullptr;
}

// The kept bytes of a part, then the rest of the input.
struct rest_input {
    part_input kept;
    io::byte_source input;
};

std::ptrdiff_t read_rest(void* context, unsigned char* buffer, std::size_t capacity) {
    auto* in = static_cast<rest_input*>(context);
    if (in->kept.at < in->kept.p->input.size) return read_part(&in->kept, buffer, capacity);
    return in->input.read(in->input.context, buffer, capacity);
}

}  // namespace

int run_jobs(io::byte_source input, io::byte_sink output, io::byte_sink diagnostics, options opts, split_sizes sizes,
             place from, std::uint64_t games_before) {
    const unsigned workers = opts.jobs != 0 ? opts.jobs : cores();
    opts.jobs = 1;
    part_store s;
    s.opts = opts;
    s.slot_count = jobs::max_parts(workers);
    void* slots_memory = std::calloc(s.slot_count, sizeof(part));
    void* output_memory = std::malloc(sizeof(jobs::ordered_output));
    auto* threads = static_cast<pthread_t*>(std::calloc(workers + 1, sizeof(pthread_t)));
    if (slots_memory == nullptr || output_memory == nullptr || threads == nullptr) {
        std::free(slots_memory);
        std::free(output_memory);
        std::free(threads);
        return settle({false, 0, 0, true}, diagnostics);
    }
    s.slots = static_cast<part*>(slots_memory);
    for (std::size_t i = 0; i < s.slot_count; ++i) ::new (&s.slots[i]) part();
    s.output = ::new (output_memory) jobs::ordered_output(output, diagnostics, line_room(opts));

    unsigned started = 0;
    bool writer_started = pthread_create(&threads[0], nullptr, jobs::write_parts, &s) == 0;
    for (unsigned i = 0; writer_started && i < workers; ++i) {
        if (pthread_create(&threads[1 + started], nullptr, work, &s) != 0) break;
        ++started;
    }
    part* left = nullptr;
    if (writer_started && started > 0) {
        // As many stretches of a batch as workers, at most max_stretches.
        const std::size_t stretches = workers < jobs::max_stretches ? workers : jobs::max_stretches;
        left = jobs::split_input(s, input, from, games_before, sizes, stretches);
    }
    pthread_mutex_lock(&s.lock);
    s.split_done = true;
    pthread_cond_broadcast(&s.part_ready);
    pthread_cond_broadcast(&s.part_done);
    pthread_mutex_unlock(&s.lock);
    for (unsigned i = 0; i < started; ++i) pthread_join(threads[1 + i], nullptr);
    if (writer_started) pthread_join(threads[0], nullptr);

    conversion_end end{s.any_cut, s.read_error, s.write_error, s.out_of_memory};
    if (!writer_started || started == 0) {
        // No thread to be had: the whole input here, as one thread does.
        end = convert_games(input, from, games_before, output, diagnostics, opts);
    } else if (left != nullptr && left->out_of_memory) {
        end.out_of_memory = true;
    } else if (left != nullptr && end.write_error == 0 && !end.out_of_memory) {
        // A long game, and the rest of the input with it, converted here.
        rest_input rest{{left, 0}, input};
        const conversion_end tail = convert_games({read_rest, &rest}, left->from, left->games_before,
                                                  s.output->record_sink(), s.output->line_sink(), opts);
        end = {end.any_cut || tail.any_cut, tail.read_error, tail.write_error, tail.out_of_memory};
    }
    if (end.write_error == 0) end.write_error = s.output->flush();
    // (left, a long game's slot, is one of the slots.)
    for (std::size_t i = 0; i < s.slot_count; ++i) {
        s.slots[i].input.release();
        s.slots[i].out.release();
        s.slots[i].lines.release();
    }
    s.output->~ordered_output();
    std::free(output_memory);
    std::free(slots_memory);
    std::free(threads);
    return settle(end, diagnostics);
}

}  // namespace pgn2pos
