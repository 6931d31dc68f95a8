#include "pos2fen/pos2fen.h"

#include <cstring>

#include "record/filter.h"
#include "record/record_reader.h"

namespace pos2fen {

namespace {

using record::output_buffer;
using record::record_reader;

// The two lines of a record after its field's characters, at `p`. Returns
// the end.
unsigned char* put_record_end(unsigned char* p, unsigned char side_char, const record::squares& move) {
    const unsigned char line[] = {' ', side_char, ' ', '?', ' ', '-', '\n',
                                  move[0], move[1], move[2], move[3], '\n'};
    std::memcpy(p, line, sizeof line);
    return p + sizeof line;
}

// Returns the exit status the loop ends with.
int convert(record_reader& in, output_buffer& out) {
    record_reader::field_copy copy;
    for (;;) {
        if (out.error() != 0) return record::status_io_failure;

        // Most records lie whole within 64 bytes, on one line: a run of
        // them goes out through a cursor of its own.
        constexpr std::size_t most_per_record = 64 + 12;
        unsigned char* const start = out.reserve(most_per_record);
        unsigned char* const limit = start + out.room() - most_per_record;
        unsigned char* p = start;
        const std::size_t taken = in.take_whole_records([&](const record_reader::whole_record& r) {
            if (p > limit) return false;
            // At most 63 characters, and 64 bytes can be read.
            std::memcpy(p, r.field.begin, 64);
            p = put_record_end(p + r.field.length, r.side, r.move);
            return true;
        });
        out.commit(p);
        if (taken > 0) continue;

        // The field's characters go out as they come, unchecked: in one
        // block when the whole field is in the input buffer, else one by one.
        // A failed write stops a field read one by one: a field may be
        // endless.
        record_reader::whole_field whole;
        if (in.peek_whole_field(whole, copy)) {
            // At most 63 characters, and 64 bytes can be read.
            std::memcpy(out.reserve(64), whole.begin, 64);
            out.advance(whole.length);
            in.take_whole_field(whole);
        } else {
            const record::field_result field = in.read_board_field([&](unsigned char c) {
                out.put(c);
                return out.error() == 0;
            });
            if (field == record::field_result::end_of_input) {
                return in.read_error() != 0 ? record::status_io_failure : record::status_done;
            }
            if (field == record::field_result::stopped) return record::status_io_failure;
        }

        unsigned char side_char;
        record::move_token token;
        int status;
        if (!record::read_record_rest(in, out, side_char, token, status)) return status;

        out.commit(put_record_end(out.reserve(12), side_char, record::move_squares(token)));
    }
}

}  // namespace

int run(record::byte_source input, record::byte_sink output, record::byte_sink diagnostics) {
    return record::run_program("pos2fen", convert, input, output, diagnostics);
}

}  // namespace pos2fen
