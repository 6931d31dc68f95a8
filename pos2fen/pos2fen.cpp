#include "pos2fen/pos2fen.h"

#include <cstring>

#include "record/filter.h"
#include "record/record_reader.h"

namespace pos2fen {

namespace {

using record::output_buffer;
using record::record_reader;

// Returns the exit status the loop ends with.
int convert(record_reader& in, output_buffer& out) {
    record_reader::field_copy copy;
    for (;;) {
        if (out.error() != 0) return record::status_io_failure;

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

        const record::squares move = record::move_squares(token);
        const unsigned char line[] = {' ', side_char, ' ', '?', ' ', '-', '\n',
                                      move[0], move[1], move[2], move[3], '\n'};
        unsigned char* p = out.reserve(sizeof line);
        for (unsigned char c : line) *p++ = c;
        out.commit(p);
    }
}

}  // namespace

int run(record::byte_source input, record::byte_sink output, record::byte_sink diagnostics) {
    record_reader in(input);
    output_buffer out(output);
    const int status = convert(in, out);
    return record::finish("pos2fen", status, in, out, diagnostics);
}

}  // namespace pos2fen
