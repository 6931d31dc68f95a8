// gen_positions COUNT SEED: writes COUNT position records to standard output
// (see positions.h).
#include <cstdio>
#include <cstdlib>

#include "positions.h"

namespace {

// Buffered standard output.
struct output {
    char bytes[1 << 16];
    std::size_t used = 0;
    void flush() {
        // A short write ends the program here with status 2, so no caller has to check for one.
        if (used > 0 && std::fwrite(bytes, 1, used, stdout) != used) std::exit(2);
        used = 0;
    }
    void put(char c) {
        // Flushing before the store keeps the index in range; a buffer just filled waits for the
        // next byte or the final flush.
        if (used == sizeof bytes) flush();
        bytes[used++] = c;
    }
    void put(const char* s) {
        while (*s) put(*s++);
    }
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: gen_positions COUNT SEED\n");
        return 2;
    }
    static output out;
    bench::write_positions(out, std::strtoull(argv[1], nullptr, 10), std::strtoull(argv[2], nullptr, 10));
    // The last partial block is still in the buffer and would be lost without this.
    out.flush();
    return std::fflush(stdout) == 0 ? 0 : 2;
}
