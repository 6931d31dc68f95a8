// pgn2pos --jobs: the input split at the start of games, found by the PGN
// reader itself, into parts that worker threads convert, each as one
// thread would from that game on, and whose records and lines a writer
// thread hands on in order, in the very blocks that one thread would write.
//
// The threads: the caller's reads the input in batches and splits them,
// with up to 15 more that scan a batch's stretches for where games begin
// (see scan_task); `jobs` workers convert the parts; one writes. At most
// max_parts(jobs) parts are held at a time, each of about
// split_sizes::part bytes of PGN (more when a game in it is longer) with
// its records, besides the batch being split. When what is left of a batch
// after its last part reaches split_sizes::most bytes (a game that long),
// the input is no longer split: from there on the caller converts the rest
// itself, after the parts before it are written, so that memory stays
// bounded.
//
// Built on POSIX threads and malloc, like the rest of the program, without
// the C++ runtime library.
#include <pthread.h>
#include <sched.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "io/byte_io.h"
#include "pgn2pos/convert.h"

namespace pgn2pos {

namespace {

std::size_t max_parts(unsigned jobs) { return 2 * static_cast<std::size_t>(jobs) + 2; }
constexpr std::size_t max_stretches = 16;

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
    part_end end;
    bool done = false;
};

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

// The output of one thread, rebuilt from whole records and lines: records
// gathered in a buffer of output_buffer::capacity bytes and flushed before
// a record that starts past capacity - max_line (where one thread's buffer
// has no room for it), before each line on standard error, and at the end;
// after a failed write, nothing more.
class ordered_output {
public:
    static constexpr std::size_t capacity = io::output_buffer::capacity;

    ordered_output(io::byte_sink out, io::byte_sink diagnostics) : out_(out), diagnostics_(diagnostics) {}

    // Whole records, one after another.
    void records(const unsigned char* p, std::size_t n) {
        while (n > 0 && error_ == 0) {
            if (used_ > capacity - max_line && flush() != 0) return;
            // The records that start within the room are kept, through the
            // end of the one that holds its last byte.
            const std::size_t room = capacity - max_line - used_;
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
    // A line on standard error, after the records before it.
    void line(const unsigned char* p, std::size_t n) {
        if (error_ != 0) return;
        flush();
        diagnostics_.write(diagnostics_.context, p, n);
    }
    int flush() {
        if (used_ > 0 && error_ == 0) error_ = out_.write(out_.context, buffer_, used_);
        used_ = 0;
        return error_;
    }
    int error() const { return error_; }

    // The lines and records of a part, in their order.
    void replay(const part& p) {
        std::size_t written = 0, at = 0;
        while (at < p.lines.size && error_ == 0) {
            std::uint64_t offset;
            std::uint32_t length;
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

private:
    io::byte_sink out_;
    io::byte_sink diagnostics_;
    std::size_t used_ = 0;
    int error_ = 0;
    unsigned char buffer_[capacity];
};

int ordered_records(void* context, const unsigned char* data, std::size_t size) {
    auto* o = static_cast<ordered_output*>(context);
    o->records(data, size);
    return o->error();
}

int ordered_line(void* context, const unsigned char* data, std::size_t size) {
    static_cast<ordered_output*>(context)->line(data, size);
    return 0;
}

// What the threads share, under `lock`. Parts are numbered in the order of
// the input; part k lives in slot k % slots until it is written.
struct shared {
    pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;
    pthread_cond_t part_ready = PTHREAD_COND_INITIALIZER;  // for the workers
    pthread_cond_t part_done = PTHREAD_COND_INITIALIZER;   // for the writer
    pthread_cond_t slot_free = PTHREAD_COND_INITIALIZER;   // for the reader
    part* slots = nullptr;
    std::size_t slot_count = 0;
    std::size_t handed = 0;   // parts handed out by the reader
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

void* work(void* context) {
    auto* s = static_cast<shared*>(context);
    // The program's memory, kept for all the parts; without it, each part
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
        p.end = workspace != nullptr ? convert_in(workspace, input, p.from, p.games_before, out, lines, s->opts)
                                     : convert(input, p.from, p.games_before, out, lines, s->opts);
        pthread_mutex_lock(&s->lock);
        p.done = true;
        pthread_cond_broadcast(&s->part_done);
    }
    pthread_mutex_unlock(&s->lock);
    std::free(workspace);
    return nullptr;
}

void* write_parts(void* context) {
    auto* s = static_cast<shared*>(context);
    pthread_mutex_lock(&s->lock);
    for (;;) {
        while (!(s->written < s->handed && s->slots[s->written % s->slot_count].done) &&
               !(s->split_done && s->written == s->handed)) {
            pthread_cond_wait(&s->part_done, &s->lock);
        }
        if (s->written == s->handed) break;
        part& p = s->slots[s->written % s->slot_count];
        pthread_mutex_unlock(&s->lock);
        if (s->output->error() == 0 && s->write_error == 0) s->output->replay(p);
        const part_end end = p.end;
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
        ++s->written;
        pthread_cond_broadcast(&s->slot_free);
    }
    pthread_mutex_unlock(&s->lock);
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

// Where games begin is found by the PGN reader, in stretches of a batch of
// the input read at once, each stretch by its own reader at the same time:
// the first from the true place of a game's start, the others from a
// guess, their first byte (line 1, not at a line's start). A reader that
// begins a game at the same offset, at a line's start or not alike, as a
// reader in the true state, is in that state from there on (a game's start
// is a place, see pgn_reader.h), its lines shifted by the same number: so a
// stretch's list of starts is taken from the first start it shares with
// the list before it, which runs on past its stretch for that. A stretch
// that shares none ends the batch there; the next batch begins at the last
// true start.
struct scan_task {
    const unsigned char* data = nullptr;  // the batch from from.offset to its end
    std::size_t size = 0;
    place from;
    std::uint64_t end = 0;  // the stretch's end: the list runs on for starts_beyond past it
    bytes found;            // the places of the game starts found, in order
};

constexpr std::size_t starts_beyond = 8;

// Bytes in memory that end a scan where they end: whatever a reader makes
// of a seeming end is not taken.
struct scan_input {
    const unsigned char* data;
    std::size_t size;
    bool ended = false;
};

std::ptrdiff_t read_scan(void* context, unsigned char* buffer, std::size_t capacity) {
    auto* in = static_cast<scan_input*>(context);
    if (in->size == 0) {
        in->ended = true;
        return 0;
    }
    const std::size_t n = in->size < capacity ? in->size : capacity;
    std::memcpy(buffer, in->data, n);
    in->data += n;
    in->size -= n;
    return static_cast<std::ptrdiff_t>(n);
}

// Lists the game starts of `t`, with a reader made in `reader_memory`.
void scan(scan_task& t, void* reader_memory) {
    scan_input in{t.data, t.size};
    auto* reader = ::new (reader_memory) pgn_reader({read_scan, &in}, t.from);
    t.found.clear();
    std::size_t beyond = 0;
    for (;;) {
        const event e = reader->next();
        if (in.ended || e.kind == event_kind::end_of_input || e.kind == event_kind::read_failed) break;
        if (e.kind != event_kind::game_start) continue;
        const place at = reader->game_place();
        t.found.append(reinterpret_cast<const unsigned char*>(&at), sizeof at);
        if (at.offset >= t.end && ++beyond == starts_beyond) break;
    }
    reader->~pgn_reader();
}

// The scans of a batch, shared by the splitter and the scanning threads.
struct scan_pool {
    pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;
    pthread_cond_t ready = PTHREAD_COND_INITIALIZER;
    pthread_cond_t done = PTHREAD_COND_INITIALIZER;
    scan_task* tasks = nullptr;
    std::size_t count = 0;     // tasks of the batch
    std::size_t next = 0;      // the next to take
    std::size_t finished = 0;  // tasks done
    bool quit = false;
};

// Takes and runs the batch's tasks while there are any; returns with the
// lock held.
void take_scans(scan_pool& pool, void* reader_memory) {
    while (pool.next < pool.count) {
        scan_task& t = pool.tasks[pool.next++];
        pthread_mutex_unlock(&pool.lock);
        scan(t, reader_memory);
        pthread_mutex_lock(&pool.lock);
        if (++pool.finished == pool.count) pthread_cond_broadcast(&pool.done);
    }
}

void* scan_parts(void* context) {
    auto* pool = static_cast<scan_pool*>(context);
    void* reader_memory = std::malloc(sizeof(pgn_reader));
    if (reader_memory == nullptr) return nullptr;  // the others scan
    pthread_mutex_lock(&pool->lock);
    for (;;) {
        while (pool->next == pool->count && !pool->quit) pthread_cond_wait(&pool->ready, &pool->lock);
        if (pool->quit) break;
        take_scans(*pool, reader_memory);
    }
    pthread_mutex_unlock(&pool->lock);
    std::free(reader_memory);
    return nullptr;
}

class splitter {
public:
    splitter(shared& s, scan_pool& pool, std::size_t stretches, io::byte_source input, split_sizes sizes)
        : s_(s), pool_(pool), stretches_(stretches), input_(input), sizes_(sizes) {}

    // Reads the input, handing out its parts; returns the part left to
    // convert here (one that reached sizes.most bytes), or nullptr.
    part* run();

private:
    // The slot of part `number`, emptied, once it is free; nullptr when a
    // write failed.
    part* slot(std::size_t number);
    // Hands out a part of the batch's bytes [from, to) that begins at
    // `at`; false when a write failed.
    bool hand_out(std::size_t from, std::size_t to, const place& at, std::uint64_t games_before, int read_error);
    // Reads into the batch until it holds `want` bytes or the input ends.
    void fill(std::size_t want);
    // The true game starts of the batch: those known from the batch before
    // it, then those of its `count` scans, merged.
    std::size_t merge(std::size_t count);

    shared& s_;
    scan_pool& pool_;
    std::size_t stretches_;
    io::byte_source input_;
    split_sizes sizes_;
    std::size_t number_ = 0;  // of the next part
    bytes batch_;             // from the first byte of the part being gathered
    bool ended_ = false;
    int read_error_ = 0;
    bytes merged_;  // places
    // The true game starts known in the batch's front (after its last cut,
    // the first of them the batch's own start), found by the scans of the
    // batch before: this batch is scanned from the last of them on.
    bytes known_;
};

part* splitter::slot(std::size_t number) {
    pthread_mutex_lock(&s_.lock);
    while (number - s_.written >= s_.slot_count && !s_.stop) pthread_cond_wait(&s_.slot_free, &s_.lock);
    const bool stop = s_.stop;
    pthread_mutex_unlock(&s_.lock);
    if (stop) return nullptr;
    part& p = s_.slots[number % s_.slot_count];
    p.input.clear();
    p.out.clear();
    p.lines.clear();
    p.from = place{};
    p.games_before = 0;
    p.read_error = 0;
    p.out_of_memory = false;
    p.end = part_end{};
    p.done = false;
    return &p;
}

bool splitter::hand_out(std::size_t from, std::size_t to, const place& at, std::uint64_t games_before, int read_error) {
    part* p = slot(number_);
    if (p == nullptr) return false;
    p->input.append(batch_.data + from, to - from);
    p->from = at;
    p->games_before = games_before;
    p->read_error = read_error;
    pthread_mutex_lock(&s_.lock);
    ++s_.handed;
    ++number_;
    pthread_cond_signal(&s_.part_ready);
    pthread_mutex_unlock(&s_.lock);
    return true;
}

void splitter::fill(std::size_t want) {
    while (batch_.size < want && !ended_) {
        if (!batch_.reserve(want - batch_.size)) return;
        const std::ptrdiff_t n = input_.read(input_.context, batch_.data + batch_.size, want - batch_.size);
        if (n > 0) {
            batch_.size += static_cast<std::size_t>(n);
        } else {
            ended_ = true;
            if (n < 0) read_error_ = errno != 0 ? errno : EIO;
        }
    }
}

std::size_t splitter::merge(std::size_t count) {
    merged_.clear();
    merged_.append(known_.data, known_.size);
    // The first scan began at the last start known, and lists it first.
    const scan_task& first = pool_.tasks[0];
    const std::size_t repeated = known_.size > 0 && first.found.size > 0 ? sizeof(place) : 0;
    merged_.append(first.found.data + repeated, first.found.size - repeated);
    for (std::size_t i = 1; i < count; ++i) {
        const scan_task& t = pool_.tasks[i];
        auto* known = reinterpret_cast<place*>(merged_.data);
        const std::size_t known_count = merged_.size / sizeof(place);
        const auto* found = reinterpret_cast<const place*>(t.found.data);
        const std::size_t found_count = t.found.size / sizeof(place);
        std::size_t j = 0, k = 0;
        while (j < known_count && k < found_count &&
               !(known[j].offset == found[k].offset && known[j].line_start == found[k].line_start)) {
            if (known[j].offset <= found[k].offset) {
                ++j;
            } else {
                ++k;
            }
        }
        if (j == known_count || k == found_count) break;
        const std::uint64_t shift = known[j].line - found[k].line;  // modulo 2^64
        merged_.size = (j + 1) * sizeof(place);
        for (++k; k < found_count; ++k) {
            place at = found[k];
            at.line += shift;
            merged_.append(reinterpret_cast<const unsigned char*>(&at), sizeof at);
        }
    }
    return merged_.size / sizeof(place);
}

part* splitter::run() {
    void* reader_memory = std::malloc(sizeof(pgn_reader));
    if (reader_memory == nullptr) {
        pthread_mutex_lock(&s_.lock);
        s_.out_of_memory = true;
        pthread_mutex_unlock(&s_.lock);
        return nullptr;
    }
    place start;  // of the part being gathered, at batch_[0]
    std::uint64_t games_before = 0;
    part* left = nullptr;
    const std::size_t stretch = sizes_.part > 0 ? sizes_.part : 1;
    for (;;) {
        fill(batch_.size + (stretches_ * stretch > sizes_.batch ? stretches_ * stretch : sizes_.batch));
        if (batch_.failed || merged_.failed || known_.failed) {
            pthread_mutex_lock(&s_.lock);
            s_.out_of_memory = true;
            s_.stop = true;
            pthread_mutex_unlock(&s_.lock);
            break;
        }
        // The batch's stretches from the last start known, scanned at once.
        const place scan_from =
            known_.size > 0 ? reinterpret_cast<const place*>(known_.data)[known_.size / sizeof(place) - 1] : start;
        const auto scan_at = static_cast<std::size_t>(scan_from.offset - start.offset);
        const std::size_t scan_size = batch_.size - scan_at;
        const std::size_t count = scan_size / stretch + 1 < stretches_ ? scan_size / stretch + 1 : stretches_;
        pthread_mutex_lock(&pool_.lock);
        for (std::size_t i = 0; i < count; ++i) {
            scan_task& t = pool_.tasks[i];
            const std::size_t from = scan_at + i * scan_size / count;
            t.data = batch_.data + from;
            t.size = batch_.size - from;
            t.from = i == 0 ? scan_from : place{start.offset + from, 1, false};
            t.end = start.offset + scan_at + (i + 1) * scan_size / count;
        }
        pool_.count = count;
        pool_.next = 0;
        pool_.finished = 0;
        pthread_cond_broadcast(&pool_.ready);
        take_scans(pool_, reader_memory);
        while (pool_.finished < pool_.count) pthread_cond_wait(&pool_.done, &pool_.lock);
        pool_.count = pool_.next = 0;
        pthread_mutex_unlock(&pool_.lock);

        // Parts cut at the first true start a part's size past each part's
        // start; what follows the last cut begins the next batch.
        const std::size_t starts = merge(count);
        const auto* at = reinterpret_cast<const place*>(merged_.data);
        std::size_t cut = 0;        // in the batch
        std::size_t cut_index = 0;  // of the first start at or after the cut
        std::uint64_t cut_games = games_before;
        place cut_place = start;
        bool stopped = false;
        for (std::size_t i = 0; i < starts && !stopped; ++i) {
            const std::size_t offset = static_cast<std::size_t>(at[i].offset - start.offset);
            if (offset - cut < stretch || offset >= batch_.size) continue;
            stopped = !hand_out(cut, offset, cut_place, cut_games, 0);
            cut = offset;
            cut_index = i;
            cut_place = at[i];
            // The games before this one: those before the batch and the
            // starts listed before it (the first of them the batch's own
            // start, when that is a game's start).
            cut_games = games_before + i;
        }
        if (stopped) break;
        if (ended_) {
            hand_out(cut, batch_.size, cut_place, cut_games, read_error_);
            break;
        }
        // The rest, moved to the batch's front, with the starts known in it.
        known_.clear();
        known_.append(merged_.data + cut_index * sizeof(place), (starts - cut_index) * sizeof(place));
        std::memmove(batch_.data, batch_.data + cut, batch_.size - cut);
        batch_.size -= cut;
        start = cut_place;
        games_before = cut_games;
        if (batch_.size >= sizes_.most) {
            // One game this long: the rest of the input is converted here.
            left = slot(number_);
            if (left != nullptr) {
                left->input.append(batch_.data, batch_.size);
                left->from = start;
                left->games_before = games_before;
                if (left->input.failed) left->out_of_memory = true;
            }
            break;
        }
        pthread_mutex_lock(&s_.lock);
        const bool stop = s_.stop;
        pthread_mutex_unlock(&s_.lock);
        if (stop) break;
    }
    batch_.release();
    merged_.release();
    known_.release();
    std::free(reader_memory);
    return left;
}

}  // namespace

int run_jobs(io::byte_source input, io::byte_sink output, io::byte_sink diagnostics, options opts, split_sizes sizes) {
    unsigned jobs = opts.jobs;
    if (jobs == 0) jobs = cores();
    opts.jobs = 1;
    shared s;
    s.opts = opts;
    s.slot_count = max_parts(jobs);
    void* slots_memory = std::calloc(s.slot_count, sizeof(part));
    void* output_memory = std::malloc(sizeof(ordered_output));
    auto* threads = static_cast<pthread_t*>(std::calloc(jobs + 1, sizeof(pthread_t)));
    // As many stretches of a batch as jobs, at most max_stretches, scanned
    // by the splitter and stretches - 1 threads.
    const std::size_t stretches = jobs < max_stretches ? jobs : max_stretches;
    void* tasks_memory = std::calloc(stretches, sizeof(scan_task));
    auto* scanners = static_cast<pthread_t*>(std::calloc(stretches, sizeof(pthread_t)));
    if (slots_memory == nullptr || output_memory == nullptr || threads == nullptr || tasks_memory == nullptr ||
        scanners == nullptr) {
        std::free(slots_memory);
        std::free(output_memory);
        std::free(threads);
        std::free(tasks_memory);
        std::free(scanners);
        return settle({false, 0, 0, true}, diagnostics);
    }
    scan_pool pool;
    pool.tasks = static_cast<scan_task*>(tasks_memory);
    for (std::size_t i = 0; i < stretches; ++i) ::new (&pool.tasks[i]) scan_task();
    s.slots = static_cast<part*>(slots_memory);
    for (std::size_t i = 0; i < s.slot_count; ++i) ::new (&s.slots[i]) part();
    s.output = ::new (output_memory) ordered_output(output, diagnostics);

    unsigned started = 0;
    bool writer_started = pthread_create(&threads[0], nullptr, write_parts, &s) == 0;
    for (unsigned i = 0; writer_started && i < jobs; ++i) {
        if (pthread_create(&threads[1 + started], nullptr, work, &s) != 0) break;
        ++started;
    }
    std::size_t scanning = 0;
    while (writer_started && started > 0 && scanning + 1 < stretches &&
           pthread_create(&scanners[scanning], nullptr, scan_parts, &pool) == 0) {
        ++scanning;
    }
    part* left = nullptr;
    if (writer_started && started > 0) {
        splitter split(s, pool, stretches, input, sizes);
        left = split.run();
    }
    pthread_mutex_lock(&pool.lock);
    pool.quit = true;
    pthread_cond_broadcast(&pool.ready);
    pthread_mutex_unlock(&pool.lock);
    for (std::size_t i = 0; i < scanning; ++i) pthread_join(scanners[i], nullptr);
    for (std::size_t i = 0; i < stretches; ++i) pool.tasks[i].found.release();
    std::free(tasks_memory);
    std::free(scanners);
    pthread_mutex_lock(&s.lock);
    s.split_done = true;
    pthread_cond_broadcast(&s.part_ready);
    pthread_cond_broadcast(&s.part_done);
    pthread_mutex_unlock(&s.lock);
    for (unsigned i = 0; i < started; ++i) pthread_join(threads[1 + i], nullptr);
    if (writer_started) pthread_join(threads[0], nullptr);

    part_end end{s.any_cut, s.read_error, s.write_error, s.out_of_memory};
    if (!writer_started || started == 0) {
        // No thread to be had: the whole input here, as one thread does.
        end = convert(input, place{}, 0, output, diagnostics, opts);
    } else if (left != nullptr && left->out_of_memory) {
        end.out_of_memory = true;
    } else if (left != nullptr && end.write_error == 0 && !end.out_of_memory) {
        // A long game, and the rest of the input with it, converted here.
        rest_input rest{{left, 0}, input};
        const part_end tail = convert({read_rest, &rest}, left->from, left->games_before, {ordered_records, s.output},
                                      {ordered_line, s.output}, opts);
        end = {end.any_cut || tail.any_cut, tail.read_error, tail.write_error, tail.out_of_memory};
    }
    if (end.write_error == 0) end.write_error = s.output->flush();
    if (left != nullptr) left->input.release();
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
