#include "pos2tex/pos2tex.h"

#include <bit>
#include <cstdint>
#include <cstring>

#include "pos2tex/field_scan.h"
#include "record/board.h"
#include "record/filter.h"
#include "record/record_reader.h"

namespace pos2tex {

namespace {

using io::output_buffer;
using record::pieces_of;
using record::record_reader;
using record::side;
using record::slots_of;
using enum record::side;

enum class decode_result { decoded, end_of_input, unknown_character, wrong_square_count };

// A scan of a whole field (field_scan.h): one width or another.
using scan_function = bool (*)(const unsigned char*, std::size_t, board&);

// Reads one board field into `b`: scanned whole where it can be, else, or
// when the scan declines, through the decoder a character at a time, which
// alone says what is wrong with a field. `unknown` is the character, with
// unknown_character.
template <scan_function scan>
[[gnu::always_inline]] inline decode_result decode_board(record_reader& in, board& b, unsigned char& unknown) {
    clear(b);
    bool scanned = false;
    field_decoder decoder{b};
    const record::field_result read = in.read_board_field(
        [&](const unsigned char* chars, std::size_t length) {
            if (scan(chars, length, b)) return scanned = true;
            clear(b);
            return false;
        },
        [&](unsigned char c) { return decoder.add(c); });
    switch (read) {
        case record::field_result::stopped: unknown = decoder.unknown; return decode_result::unknown_character;
        case record::field_result::end_of_input: return decode_result::end_of_input;
        case record::field_result::complete: break;
    }
    return scanned || decoder.describes_64_squares() ? decode_result::decoded : decode_result::wrong_square_count;
}

// The entries of a kind that is rarely more than one on a side, the slots
// in `left`, at `p`, each with a comma after it; returns their end. One
// round of one entry and one test in the common case: the entry written for
// an empty set (entry 63) is written over by what follows.
unsigned char* put_few(std::uint64_t left, const board& b, unsigned char* p) {
    constexpr std::uint64_t top = std::uint64_t{1} << 63;
    do {
        std::memcpy(p, b.entries[std::countr_zero(left | top)].data(), 4);
        p += left != 0 ? 4 : 0;
        left &= left - 1;
    } while (left != 0);
    return p;
}

// The entries of one kind, the slots in `left`, at `p`, each with a comma
// after it; returns their end. They go out a round of a few at a time, with
// no test between them: the ones past the last set bit (entry 63) are
// written over by what follows, so a kind rarely needs more than one round,
// and the test after a round rarely fails.
template <int per_round>
unsigned char* put_kind(std::uint64_t left, const board& b, unsigned char* p) {
    constexpr std::uint64_t top = std::uint64_t{1} << 63;
    unsigned char* const end = p + 4 * std::popcount(left);
    for (;;) {
        for (int k = 0; k < per_round; ++k) {
            std::memcpy(p + 4 * k, b.entries[std::countr_zero(left | top)].data(), 4);
            left &= left - 1;
        }
        if (left == 0) return end;
        p += 4 * per_round;
    }
}

// Rounds as wide as a kind's usual count: pawns four at a time, for the
// eight of a side at most, fewer as a game goes on.
constexpr int widest_round = 4;

// The most that write_piece_list writes: 64 entries, and a round of entries
// past them that is written over.
constexpr std::size_t longest_list = 64 * 4 + widest_round * 4;

// Writes one side's list at `p`: kings first, then queens, rooks, bishops,
// knights and pawns, each kind in board order, separated by commas.
// Returns its end. A square of the side with no kind (a NUL square) counts
// towards the entries that a comma waits for, so with one of them the last
// entry keeps its comma.
unsigned char* write_piece_list(const board& b, side of, unsigned char* p) {
    const std::uint64_t mine = slots_of(b, of);
    unsigned char* const start = p;
    p = put_few(b.kind[king] & mine, b, p);
    p = put_few(b.kind[queen] & mine, b, p);
    p = put_kind<2>(b.kind[rook] & mine, b, p);
    p = put_kind<2>(b.kind[bishop] & mine, b, p);
    p = put_kind<2>(b.kind[knight] & mine, b, p);
    p = put_kind<widest_round>(b.kind[pawn] & mine, b, p);
    const unsigned no_kind = of == white ? b.nul_squares : 0;
    return p != start && no_kind == 0 ? p - 1 : p;
}

template <std::size_t N>
unsigned char* put_text(unsigned char* p, const char (&text)[N]) {
    std::memcpy(p, text, N - 1);
    return p + (N - 1);
}

// A diagram's text around its two lists and its move.
constexpr char position_start[] = "\\begin{position}\n\\White(";
constexpr char between_lists[] = ")\n\\Black(";
constexpr char before_move[] = ")\n\\end{position}\n\\showboard\n\\ply ";
constexpr char position_end[] = "\n\\vfill";
constexpr std::size_t move_size = 4;
constexpr std::size_t longest_position = (sizeof position_start - 1) + (sizeof between_lists - 1) +
                                         (sizeof before_move - 1) + move_size + (sizeof position_end - 1) +
                                         2 * longest_list;

// The whole diagram of a record with no NUL square at `p`; returns its end.
// At most longest_position bytes from p are written.
unsigned char* put_position(const board& b, const record::squares& move, unsigned char* p) {
    p = put_text(p, position_start);
    p = write_piece_list(b, white, p);
    p = put_text(p, between_lists);
    p = write_piece_list(b, black, p);
    p = put_text(p, before_move);
    std::memcpy(p, move.data(), move_size);
    return put_text(p + move_size, position_end);
}

// Writes the positions of the run of whole records that follows, if any,
// through one cursor, each field scanned by `scan`. Stops at a record whose
// field the scan declines, and when the output buffer is full. Returns the
// number written.
template <scan_function scan>
[[gnu::always_inline]] inline std::size_t write_whole_records(record_reader& in, output_buffer& out, board& b) {
    output_buffer::cursor cursor = out.open_cursor(longest_position);
    clear(b);  // once: a field the scan takes sets the rest
    const std::size_t taken = in.take_whole_records([&](const record_reader::whole_record& r) {
        if (!cursor.has_room() || !scan(r.field, r.length, b)) return false;
        cursor.at = put_position(b, r.move, cursor.at);
        return true;
    });
    out.close_cursor(cursor);
    return taken;
}

// The loop: the document of every record's diagram, and the message that
// ends the run if one does. Returns the exit status the loop ends with.
template <scan_function scan>
[[gnu::always_inline]] inline int write_diagrams(record_reader& in, output_buffer& out) {
    out.write("\\documentstyle[twocolumn,chess,a4]{article}\n\\begin{document}\n");
    board b;
    for (;;) {
        if (out.error() != 0) return record::status_io_failure;
        if (write_whole_records<scan>(in, out, b) > 0) continue;

        unsigned char unknown = 0;
        switch (decode_board<scan>(in, b, unknown)) {
            case decode_result::decoded: break;
            case decode_result::end_of_input:
                if (in.read_error() != 0) return record::status_io_failure;
                out.write("\\end{document}\n");
                return record::status_done;
            case decode_result::unknown_character:
                record::write_message_start(out, in);
                out.write(" unknown char: ");
                out.put(unknown);
                out.put('\n');
                return record::status_bad_record;
            case decode_result::wrong_square_count:
                record::write_message_start(out, in);
                out.write(" i != 64\n");
                return record::status_bad_record;
        }

        unsigned char side_char;  // read and dropped: the diagram is the same for either side
        record::move_token token;
        const record::rest_result rest = in.read_record_rest(side_char, token);
        if (rest != record::rest_result::complete) return record::end_at_missing_rest(in, out, rest);

        if (b.nul_squares == 0) {
            output_buffer::cursor cursor = out.open_cursor(longest_position);
            cursor.at = put_position(b, record::move_squares(token), cursor.at);
            out.close_cursor(cursor);
            continue;
        }
        // A NUL square: White's list ends with a message instead.
        out.write(position_start);
        output_buffer::cursor cursor = out.open_cursor(longest_list);
        cursor.at = write_piece_list(b, white, cursor.at);
        out.close_cursor(cursor);
        const int entries = std::popcount(pieces_of(b, white));
        record::write_message_start(out, in);
        out.write(" n=");
        out.write_decimal(entries + static_cast<int>(b.nul_squares));
        out.write(" m=");
        out.write_decimal(entries);
        out.put('\n');
        return record::status_bad_record;
    }
}

}  // namespace

int run(io::byte_source input, io::byte_sink output, io::byte_sink diagnostics) {
    // The loop over the scan of a field 16 characters at a time, or on the
    // AVX2 path 32 at a time.
#if defined(MACHINE_HAS_AVX2_PATH)
    return record::run_program_on_this_machine<write_diagrams<scan_whole_field>, write_diagrams<scan_whole_field_avx2>>(
        "pos2tex", input, output, diagnostics);
#else
    return record::run_program_on_this_machine<write_diagrams<scan_whole_field>, write_diagrams<scan_whole_field>>(
        "pos2tex", input, output, diagnostics);
#endif
}

}  // namespace pos2tex
