#include "pos2fen/pos2fen.h"

#include <cstring>

#include "record/filter.h"
#include "record/record_reader.h"

namespace pos2fen {

namespace {

using io::output_buffer;
using record::record_reader;

// The two lines of a record after its field's characters: " SIDE ? -" and
// the move.
constexpr std::size_t record_end_size = 12;

// The two lines at `p`; returns their end.
unsigned char* put_record_end(unsigned char* p, unsigned char side_char, const record::squares& move) {
    const unsigned char line[record_end_size] = {' ',  side_char, ' ',     '?',     ' ',     '-',
                                                 '\n', move[0],   move[1], move[2], move[3], '\n'};
    std::memcpy(p, line, sizeof line);
    return p + sizeof line;
}

// A field held whole in memory, at `p`: its characters, fewer than 64, are
// copied 64 bytes at once, since 64 bytes from `chars` may be read.
unsigned char* put_whole_field(unsigned char* p, const unsigned char* chars, std::size_t length) {
    std::memcpy(p, chars, 64);
    return p + length;
}

// Writes the lines of the run of whole records that follows, if any,
// through one cursor. Returns the number written.
[[gnu::always_inline]] inline std::size_t write_whole_records(record_reader& in, output_buffer& out) {
    output_buffer::cursor cursor = out.open_cursor(64 + record_end_size);
    const std::size_t taken = in.take_whole_records([&](const record_reader::whole_record& r) {
        if (!cursor.has_room()) return false;
        cursor.at = put_record_end(put_whole_field(cursor.at, r.field, r.length), r.side, r.move);
        return true;
    });
    out.close_cursor(cursor);
    return taken;
}

// The loop: every record's two lines. Returns the exit status the loop ends
// with.
[[gnu::always_inline]] inline int write_fen_lines(record_reader& in, output_buffer& out) {
    for (;;) {
        if (out.error() != 0) return record::status_io_failure;
        if (write_whole_records(in, out) > 0) continue;

        // The field's characters go out as they come, unchecked. A failed
        // write stops a field read one by one: a field may be endless.
        const record::field_result field = in.read_board_field(
            [&](const unsigned char* chars, std::size_t length) {
                output_buffer::cursor cursor = out.open_cursor(64);
                cursor.at = put_whole_field(cursor.at, chars, length);
                out.close_cursor(cursor);
                return true;
            },
            [&](unsigned char c) {
                out.put(c);
                return out.error() == 0;
            });
        if (field == record::field_result::end_of_input) {
            return in.read_error() != 0 ? record::status_io_failure : record::status_done;
        }
        if (field == record::field_result::stopped) return record::status_io_failure;

        unsigned char side_char;
        record::move_token token;
        const record::rest_result rest = in.read_record_rest(side_char, token);
        if (rest != record::rest_result::complete) return record::end_at_missing_rest(in, out, rest);

        output_buffer::cursor cursor = out.open_cursor(record_end_size);
        cursor.at = put_record_end(cursor.at, side_char, record::move_squares(token));
        out.close_cursor(cursor);
    }
}

}  // namespace

int run(io::byte_source input, io::byte_sink output, io::byte_sink diagnostics) {
    return record::run_program_on_this_machine<write_fen_lines, write_fen_lines>("pos2fen", input, output, diagnostics);
}

}  // namespace pos2fen
