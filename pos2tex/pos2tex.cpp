#include "pos2tex/pos2tex.h"

#include <bit>
#include <cstdint>

#include "record/filter.h"
#include "record/record_reader.h"

namespace pos2tex {

namespace {

using record::output_buffer;
using record::record_reader;

// One bit per board index for every square value, kept at (value & 63):
// kinds 1 to 6, -6 to -1 at 58 to 63, and the NUL square at 32.
using value_masks = std::array<std::uint64_t, 64>;

value_masks masks_of(const board& squares) {
    value_masks masks{};
    for (unsigned i = 0; i < 64; ++i) {
        masks[static_cast<std::uint8_t>(squares[i]) & 63] |= std::uint64_t{1} << i;
    }
    return masks;
}

unsigned slot(side of, int kind) { return static_cast<unsigned>(of * kind) & 63; }

}  // namespace

piece_list write_piece_list(const board& squares, side of, output_buffer& out) {
    const value_masks masks = masks_of(squares);
    int total = 0;
    for (int kind = 1; kind <= 6; ++kind) total += std::popcount(masks[slot(of, kind)]);
    const int entries = total;
    if (of == white) total += std::popcount(masks[nul_square]);

    int written = 0;
    for (int kind = 1; kind <= 6; ++kind) {
        for (std::uint64_t left = masks[slot(of, kind)]; left != 0; left &= left - 1) {
            const int index = std::countr_zero(left);
            unsigned char* p = out.reserve(4);
            *p++ = static_cast<unsigned char>(piece_letters[kind]);
            *p++ = static_cast<unsigned char>('a' + index % 8);
            *p++ = static_cast<unsigned char>('8' - index / 8);
            if (++written < total) *p++ = ',';
            out.commit(p);
        }
    }
    return {entries == total ? list_result::complete : list_result::count_differs, total, entries};
}

namespace {

// Every record's output, and the message that ends the run if one does.
// Returns the exit status the loop ends with.
int convert(record_reader& in, output_buffer& out) {
    out.write("\\documentstyle[twocolumn,chess,a4]{article}\n\\begin{document}\n");
    board squares;
    for (;;) {
        if (out.error() != 0) return record::status_io_failure;

        const decoded_board decoded = decode_board(in, squares);
        switch (decoded.result) {
            case decode_result::decoded: break;
            case decode_result::end_of_input:
                if (in.read_error() != 0) return record::status_io_failure;
                out.write("\\end{document}\n");
                return record::status_done;
            case decode_result::unknown_character:
                record::write_message_start(out, in);
                out.write(" unknown char: ");
                out.put(decoded.unknown);
                out.put('\n');
                return record::status_bad_record;
            case decode_result::wrong_square_count:
                record::write_message_start(out, in);
                out.write(" i != 64\n");
                return record::status_bad_record;
        }

        unsigned char side_char;  // read and dropped: the diagram is the same for either side
        record::move_token token;
        int status;
        if (!record::read_record_rest(in, out, side_char, token, status)) return status;

        out.write("\\begin{position}\n\\White(");
        for (side of : {white, black}) {
            const piece_list list = write_piece_list(squares, of, out);
            if (list.result == list_result::count_differs) {
                record::write_message_start(out, in);
                out.write(" n=");
                out.write_decimal(list.squares);
                out.write(" m=");
                out.write_decimal(list.entries);
                out.put('\n');
                return record::status_bad_record;
            }
            if (of == white) {
                out.write(")\n\\Black(");
            } else {
                out.write(")\n");
            }
        }
        const record::squares move = record::move_squares(token);
        out.write("\\end{position}\n\\showboard\n\\ply ");
        unsigned char* p = out.reserve(5);
        for (unsigned char c : move) *p++ = c;
        *p++ = '\n';
        out.commit(p);
        out.write("\\vfill");
    }
}

}  // namespace

int run(record::byte_source input, record::byte_sink output, record::byte_sink diagnostics) {
    record_reader in(input);
    output_buffer out(output);
    const int status = convert(in, out);
    return record::finish("pos2tex", status, in, out, diagnostics);
}

}  // namespace pos2tex
