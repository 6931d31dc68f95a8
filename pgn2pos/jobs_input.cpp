// The input side of --jobs (jobs_input.h).
#include "pgn2pos/jobs_input.h"

#include <pthread.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>

#include "io/byte_io.h"
#include "pgn2pos/jobs.h"
#include "pgn2pos/jobs_parts.h"
#include "pgn2pos/pgn_reader.h"

namespace pgn2pos::jobs {

namespace {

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
    splitter(part_store& s, scan_pool& pool, std::size_t stretches, io::byte_source input, split_sizes sizes,
             place from, std::uint64_t games_before)
        : s_(s),
          pool_(pool),
          stretches_(stretches),
          input_(input),
          sizes_(sizes),
          from_(from),
          games_before_(games_before) {}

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

    part_store& s_;
    scan_pool& pool_;
    std::size_t stretches_;
    io::byte_source input_;
    split_sizes sizes_;
    place from_;  // of the input's first byte, a game's start
    std::uint64_t games_before_;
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
    p.end = conversion_end{};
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
    place start = from_;  // of the part being gathered, at batch_[0]
    std::uint64_t games_before = games_before_;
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

part* split_input(part_store& store, io::byte_source input, place from, std::uint64_t games_before, split_sizes sizes,
                  std::size_t stretches) {
    void* tasks_memory = std::calloc(stretches, sizeof(scan_task));
    auto* scanners = static_cast<pthread_t*>(std::calloc(stretches, sizeof(pthread_t)));
    if (tasks_memory == nullptr || scanners == nullptr) {
        std::free(tasks_memory);
        std::free(scanners);
        pthread_mutex_lock(&store.lock);
        store.out_of_memory = true;
        pthread_mutex_unlock(&store.lock);
        return nullptr;
    }
    scan_pool pool;
    pool.tasks = static_cast<scan_task*>(tasks_memory);
    for (std::size_t i = 0; i < stretches; ++i) ::new (&pool.tasks[i]) scan_task();
    std::size_t scanning = 0;
    while (scanning + 1 < stretches && pthread_create(&scanners[scanning], nullptr, scan_parts, &pool) == 0) {
        ++scanning;
    }
    splitter split(store, pool, stretches, input, sizes, from, games_before);
    part* left = split.run();
    pthread_mutex_lock(&pool.lock);
    pool.quit = true;
    pthread_cond_broadcast(&pool.ready);
    pthread_mutex_unlock(&pool.lock);
    for (std::size_t i = 0; i < scanning; ++i) pthread_join(scanners[i], nullptr);
    for (std::size_t i = 0; i < stretches; ++i) pool.tasks[i].found.release();
    std::free(tasks_memory);
    std::free(scanners);
    return left;
}

}  // namespace pgn2pos::jobs
