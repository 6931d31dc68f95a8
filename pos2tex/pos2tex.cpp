#include "pos2tex/pos2tex.h"

#include "pos2tex/field_scan.h"

#include <array>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "record/filter.h"
#include "record/record_reader.h"

namespace pos2tex {

namespace {

using record::output_buffer;
using record::record_reader;

// The board as one set of indices (bit i for board index i) per kind of
// square: slots 1 to 6 White's king to pawn, 7 to 12 Black's, 13 the NUL
// square. Slot 0 takes what is not a square and is never read.
constexpr unsigned nul_slot = 13;
using square_sets = std::array<std::uint64_t, 14>;

constexpr unsigned slot_of(square_value value) {
    if (value == nul_square) return nul_slot;
    return value > 0 ? static_cast<unsigned>(value) : static_cast<unsigned>(6 - value);
}

constexpr unsigned slot_of(side of, int kind) { return of == white ? kind : 6 + kind; }

square_sets sets_of(const board& squares) {
    square_sets sets{};
    for (unsigned i = 0; i < 64; ++i) {
        if (squares[i] != 0) sets[slot_of(squares[i])] |= std::uint64_t{1} << i;
    }
    sets[0] = 0;
    return sets;
}

// What a character of a board field does, in one table: bits 8 to 11 hold
// the slot of the piece it stands for (0 when it stands for none), bits 16
// to 23 the number of squares it describes, and bit 24 is set for a piece.
// Bit 31 is set for a character that is neither a code nor '/'.
using field_code = std::uint32_t;
constexpr field_code not_a_code = 0x80000000;

constexpr std::array<field_code, 256> field_codes = [] {
    std::array<field_code, 256> table{};
    for (unsigned c = 0; c < 256; ++c) {
        const square_code code = square_code_table[c];
        if (!code.known) {
            table[c] = not_a_code;
        } else if (code.is_run) {
            table[c] = static_cast<field_code>(code.value) << 16;
        } else {
            table[c] = 1 << 24 | 1 << 16 | slot_of(code.value) << 8;
        }
    }
    table['/'] = 0;
    return table;
}();

struct decoded_field {
    decode_result result;
    unsigned char unknown;
};

// Decodes a whole board field held in memory, its characters before the
// eighth '/', straight into sets: the same outcomes as decode_board.
decoded_field decode_whole_field(const unsigned char* field, std::size_t length, square_sets& sets) {
    // First the pieces as a list of slot and index (slot * 256 + index),
    // written and never read back, so that a character does not wait for
    // the one before it; then the list into the sets. An entry is written
    // for every character and kept only for a piece.
    std::array<std::uint16_t, 64> pieces;  // a whole field has fewer than 64 characters
    unsigned listed = 0;
    unsigned count = 0;  // below 64 * 8 in a whole field
    field_code seen = 0;
    for (std::size_t i = 0; i < length; ++i) {
        const field_code code = field_codes[field[i]];
        seen |= code;
        // Past the 64th square the index runs into the slot, but then the
        // count ends up wrong and the list is not used.
        pieces[listed] = static_cast<std::uint16_t>(code + count);
        listed += (code >> 24) & 1;
        count += (code >> 16) & 0xff;
    }
    if (seen & not_a_code) {
        std::size_t i = 0;
        while (field_codes[field[i]] != not_a_code) ++i;
        return {decode_result::unknown_character, field[i]};
    }
    if (count != 64) return {decode_result::wrong_square_count, 0};
    sets = square_sets{};
    for (unsigned i = 0; i < listed; ++i) {
        sets[pieces[i] >> 8] |= std::uint64_t{1} << (pieces[i] & 63);
    }
    return {decode_result::decoded, 0};
}

// Each piece's entry with the comma that may follow it, by kind and board
// index: the kind's letter, the file, the rank.
using entry = std::array<unsigned char, 4>;
constexpr std::array<std::array<entry, 64>, 7> entries = [] {
    std::array<std::array<entry, 64>, 7> table{};
    for (int kind = 1; kind <= 6; ++kind) {
        for (int index = 0; index < 64; ++index) {
            table[kind][index] = {static_cast<unsigned char>(piece_letters[kind]),
                                  static_cast<unsigned char>('a' + index % 8),
                                  static_cast<unsigned char>('8' - index / 8), ','};
        }
    }
    return table;
}();

constexpr int count_of(std::uint64_t set) {
    int n = 0;
    for (; set != 0; set &= set - 1) ++n;
    return n;
}

// One side's sets of kinds 1 to 6 (king to pawn), at 0 to 5.
using kind_sets = std::array<std::uint64_t, 6>;

// The number of set bits of each of four sets.
#if defined(__SSE2__)
std::array<int, 4> counts_of(const std::uint64_t* sets) {
    std::array<int, 4> counts;
    for (std::size_t i = 0; i < 4; i += 2) {
        // Two sets at a time: bits summed in pairs, then fours, then bytes;
        // the bytes of each set summed by psadbw.
        __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(sets + i));
        x = _mm_sub_epi8(x, _mm_and_si128(_mm_srli_epi64(x, 1), _mm_set1_epi8(0x55)));
        x = _mm_add_epi8(_mm_and_si128(x, _mm_set1_epi8(0x33)), _mm_and_si128(_mm_srli_epi64(x, 2), _mm_set1_epi8(0x33)));
        x = _mm_and_si128(_mm_add_epi8(x, _mm_srli_epi64(x, 4)), _mm_set1_epi8(0x0f));
        x = _mm_sad_epu8(x, _mm_setzero_si128());
        counts[i] = _mm_cvtsi128_si32(x);
        counts[i + 1] = _mm_extract_epi16(x, 4);
    }
    return counts;
}
#else
std::array<int, 4> counts_of(const std::uint64_t* sets) {
    return {count_of(sets[0]), count_of(sets[1]), count_of(sets[2]), count_of(sets[3])};
}
#endif

// The entries of a kind that is rarely more than one on a side, at `p`,
// each with a comma after it; returns their end. One round of one entry
// and one test in the common case: the entry written for an empty set is
// written over by what follows. A set bit stands for the entry
// `entry_of(bit)`.
template <class Entry>
unsigned char* put_few(std::uint64_t left, unsigned char* p, Entry entry_of) {
    constexpr std::uint64_t top = std::uint64_t{1} << 63;
    do {
        std::memcpy(p, entry_of(std::countr_zero(left | top)), 4);
        p += left != 0 ? 4 : 0;
        left &= left - 1;
    } while (left != 0);
    return p;
}

// The entries of one kind at `p`, each with a comma after it, `count` of
// them; returns their end. They go out a round of a few at a time, with no
// test between them: the ones past the last set bit are written over by
// what follows, so a kind rarely needs more than one round, and the test
// after a round rarely fails. A set bit stands for the entry
// `entry_of(bit)`.
template <int per_round, class Entry>
unsigned char* put_kind(std::uint64_t left, int count, unsigned char* p, Entry entry_of) {
    constexpr std::uint64_t top = std::uint64_t{1} << 63;
    unsigned char* const end = p + 4 * count;
    for (;;) {
        for (int k = 0; k < per_round; ++k) {
            std::memcpy(p + 4 * k, entry_of(std::countr_zero(left | top)), 4);
            left &= left - 1;
        }
        if (left == 0) return end;
        p += 4 * per_round;
    }
}

// One side's entries in the order of the list, kings first; `entries_of`
// gives a kind's entries. Rounds as wide as a kind's usual count in a game.
constexpr int widest_round = 8;
template <class Entries>
unsigned char* put_kinds(const kind_sets& sets, Entries entries_of, unsigned char* p) {
    const std::array<int, 4> count = counts_of(&sets[2]);  // rooks to pawns
    p = put_few(sets[0], p, entries_of(1));
    p = put_few(sets[1], p, entries_of(2));
    p = put_kind<2>(sets[2], count[0], p, entries_of(3));
    p = put_kind<2>(sets[3], count[1], p, entries_of(4));
    p = put_kind<2>(sets[4], count[2], p, entries_of(5));
    return put_kind<widest_round>(sets[5], count[3], p, entries_of(6));
}

unsigned char* put_entries(const square_sets& sets, side of, unsigned char* p) {
    const kind_sets of_side = {sets[slot_of(of, 1)], sets[slot_of(of, 2)], sets[slot_of(of, 3)],
                               sets[slot_of(of, 4)], sets[slot_of(of, 5)], sets[slot_of(of, 6)]};
    return put_kinds(of_side, [](int kind) { return [kind](int index) { return entries[kind][index].data(); }; }, p);
}

// The same from a field scanned in place: a bit stands for a character.
unsigned char* put_entries(const field_pieces& pieces, side of, unsigned char* p) {
    const std::uint64_t side_mask = of == white ? ~pieces.black : pieces.black;
    const kind_sets of_side = {pieces.kind[1] & side_mask, pieces.kind[2] & side_mask, pieces.kind[3] & side_mask,
                               pieces.kind[4] & side_mask, pieces.kind[5] & side_mask, pieces.kind[6] & side_mask};
    return put_kinds(of_side, [&](int) { return [&](int at) { return pieces.entry[at].data(); }; }, p);
}

// The most that one side's list can take: 64 entries and their commas, and
// the entries written over.
constexpr std::size_t longest_list = 64 * 4 + widest_round * 4;

// One side's list. A square of the side with no kind (a NUL square) counts
// towards the entries that a comma waits for, so with one of them the last
// entry keeps its comma.
piece_list write_list(const square_sets& sets, side of, output_buffer& out) {
    unsigned char* start = out.reserve(longest_list);
    unsigned char* p = put_entries(sets, of, start);
    const int written = static_cast<int>((p - start) / 4);
    const int squares = written + (of == white ? count_of(sets[nul_slot]) : 0);
    if (written == squares && written > 0) --p;
    out.commit(p);
    return {written == squares ? list_result::complete : list_result::count_differs, squares, written};
}

template <std::size_t N>
unsigned char* put_text(unsigned char* p, const char (&text)[N]) {
    std::memcpy(p, text, N - 1);
    return p + (N - 1);
}

// The whole position of a record whose lists are complete, at `p`, from
// either square_sets or field_pieces. Returns the end.
constexpr std::size_t longest_position = 128 + 2 * longest_list;
template <class Pieces>
unsigned char* put_position(const Pieces& pieces, const record::squares& move, unsigned char* p) {
    p = put_text(p, "\\begin{position}\n\\White(");
    unsigned char* list = p;
    p = put_entries(pieces, white, p);
    if (p != list) --p;
    p = put_text(p, ")\n\\Black(");
    list = p;
    p = put_entries(pieces, black, p);
    if (p != list) --p;
    p = put_text(p, ")\n\\end{position}\n\\showboard\n\\ply ");
    std::memcpy(p, move.data(), 4);
    return put_text(p + 4, "\n\\vfill");
}

// Converts the run of whole records that follows, if any, writing through a
// cursor of its own. Stops at a record whose field is not of the common
// kind, and when the output buffer is full. Returns the number converted.
std::size_t convert_whole_records(record_reader& in, output_buffer& out) {
    unsigned char* const start = out.reserve(longest_position);
    unsigned char* const limit = start + out.room() - longest_position;
    unsigned char* p = start;
    const std::size_t taken = in.take_whole_records([&](const record_reader::whole_record& r) {
        field_pieces pieces;
        if (p > limit || !scan_whole_field(r.field.begin, r.field.length, pieces)) return false;
        p = put_position(pieces, r.move, p);
        return true;
    });
    out.commit(p);
    return taken;
}

}  // namespace

piece_list write_piece_list(const board& squares, side of, output_buffer& out) {
    return write_list(sets_of(squares), of, out);
}

namespace {

// Every record's output, and the message that ends the run if one does.
// Returns the exit status the loop ends with.
int convert(record_reader& in, output_buffer& out) {
    out.write("\\documentstyle[twocolumn,chess,a4]{article}\n\\begin{document}\n");
    square_sets sets;
    board squares;
    record_reader::field_copy copy;
    for (;;) {
        if (out.error() != 0) return record::status_io_failure;
        if (convert_whole_records(in, out) > 0) continue;

        // A field that lies whole in the input buffer is decoded there; any
        // other one through the reader, a character at a time.
        decoded_field decoded;
        record_reader::whole_field whole;
        field_pieces pieces;
        bool scanned = false;  // into `pieces` rather than `sets`
        if (in.peek_whole_field(whole, copy)) {
            scanned = scan_whole_field(whole.begin, whole.length, pieces);
            decoded = scanned ? decoded_field{decode_result::decoded, 0}
                              : decode_whole_field(whole.begin, whole.length, sets);
            if (decoded.result != decode_result::unknown_character) in.take_whole_field(whole);
        } else {
            const decoded_board slow = decode_board(in, squares);
            decoded = {slow.result, slow.unknown};
            if (slow.result == decode_result::decoded) sets = sets_of(squares);
        }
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

        if (scanned) {
            unsigned char* p = out.reserve(longest_position);
            out.commit(put_position(pieces, record::move_squares(token), p));
            continue;
        }
        if (sets[nul_slot] == 0) {
            unsigned char* p = out.reserve(longest_position);
            out.commit(put_position(sets, record::move_squares(token), p));
            continue;
        }
        // A NUL square: White's list ends with a message instead.
        out.write("\\begin{position}\n\\White(");
        const piece_list list = write_list(sets, white, out);
        record::write_message_start(out, in);
        out.write(" n=");
        out.write_decimal(list.squares);
        out.write(" m=");
        out.write_decimal(list.entries);
        out.put('\n');
        return record::status_bad_record;
    }
}

}  // namespace

int run(record::byte_source input, record::byte_sink output, record::byte_sink diagnostics) {
    return record::run_program("pos2tex", convert, input, output, diagnostics);
}

}  // namespace pos2tex
