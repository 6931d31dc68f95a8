// fen2pos over arbitrary bytes: never a crash; the same result for the
// input in pieces of any size; status 0 with nothing on standard error, or
// 1 with lines "fen2pos: line N: ..."; every record's board a legal
// position by the chess rules, its token the no-move form or a legal move
// of it, its comment within the bound and on its line; the records taken by
// pos2tex and by the sheet (status 0); --normalize giving, for the same
// lines, FEN records that read back as they were written; and a read made
// to fail part way ending with status 2 and its one line.
//
// The first byte of a fuzz input is not data: it chooses the size of the
// pieces the input is handed over in, and where the read fails.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "chess/chess.h"
#include "chess/write_fen.h"
#include "fen2pos/fen2pos.h"
#include "pos2pdf/sheet.h"
#include "pos2tex/pos2tex.h"
#include "record/no_move.h"
#include "tests/support/run_filter.h"

namespace {

using testing_support::chunked_input;
using testing_support::filter_result;
using testing_support::read_chunked;
using testing_support::run_filter;
using testing_support::string_output;
using testing_support::write_string;

[[noreturn]] void fail(const char* what, std::string_view line) {
    std::fprintf(stderr, "property failed: %s: \"%.*s\"\n", what, static_cast<int>(line.size()), line.data());
    std::abort();
}

int records(io::byte_source in, io::byte_sink out, io::byte_sink err) { return fen2pos::run(in, out, err, {}); }
int normalize(io::byte_source in, io::byte_sink out, io::byte_sink err) {
    return fen2pos::run(in, out, err, {.normalize = true});
}

// Calls `each` with every line of `text` (each ending in a line feed, which
// is left out).
template <typename F>
void lines_of(std::string_view text, F each) {
    if (!text.empty() && text.back() != '\n') fail("output not ending in a line feed", text);
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        each(text.substr(0, end));
        text.remove_prefix(end + 1);
    }
}

// A record: its board and side a legal position, its token the no-move form
// or a legal move of it, its comment on its line and within the bound.
void check_record(std::string_view line) {
    const std::size_t board_end = line.find(' ');
    if (board_end == std::string_view::npos || line.size() < board_end + 4 || line[board_end + 2] != ' ') {
        fail("not a record", line);
    }
    chess::position pos;
    if (chess::read_fen(line.substr(0, board_end + 2), pos) != chess::fen_ok) fail("board not legal", line);
    std::string_view rest = line.substr(board_end + 3);
    const std::size_t token_end = rest.find(' ');
    const std::string_view token = rest.substr(0, token_end);
    const std::string_view comment = token_end == std::string_view::npos ? "" : rest.substr(token_end + 1);
    if (comment.size() > fen2pos::max_comment) fail("comment too long", line);
    for (char c : comment) {
        if (static_cast<unsigned char>(c) < 0x20) fail("control byte in a comment", line);
    }
    if (token == record::no_move_token) return;
    // Kind, from, (x, taken), to, (=, new piece): the move as from, to and
    // the new piece, which read_san takes.
    std::string move;
    if (token.size() >= 5 && token[3] == 'x') {
        move = std::string(token.substr(1, 2)) + std::string(token.substr(5, 2));
    } else {
        move = std::string(token.substr(1, 4));
    }
    if (token.size() >= 2 && token[token.size() - 2] == '=') move += token.back();
    // A record keeps no en passant square: a pawn's capture is read with
    // its to-square as one (which read_fen keeps only where it is legal).
    if (token.starts_with("P") && token.size() >= 5 && token[3] == 'x') {
        const std::string fen = std::string(line.substr(0, board_end + 2)) + " - " + move.substr(2, 2);
        if (chess::read_fen(fen, pos) != chess::fen_ok) fail("board not legal", line);
    }
    chess::move m;
    if (chess::read_san(pos, move, m) != chess::san_ok) fail("token not a legal move", line);
}

int status_of(int (*loop)(io::byte_source, io::byte_sink, io::byte_sink), const std::string& input) {
    return run_filter(loop, chunked_input{input}).status;
}
int pos2tex_loop(io::byte_source in, io::byte_sink out, io::byte_sink err) { return pos2tex::run(in, out, err); }
int sheet_loop(io::byte_source in, io::byte_sink out, io::byte_sink err) {
    string_output answers;
    return sheet::run(in, out, {write_string, &answers}, err, {});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::size_t piece = data[0] % 32 + 1;
    const std::string_view input(reinterpret_cast<const char*>(data + 1), size - 1);

    const filter_result r = run_filter(records, chunked_input{input, piece});
    if (!(run_filter(records, chunked_input{input}) == r)) fail("whole blocks differ from pieces", r.out);
    if (r.status != (r.err.empty() ? 0 : 1)) fail("status does not match standard error", r.err);
    lines_of(r.err, [](std::string_view line) {
        if (!line.starts_with("fen2pos: line ")) fail("a line on standard error", line);
    });
    std::size_t count = 0;
    lines_of(r.out, [&](std::string_view line) {
        check_record(line);
        ++count;
    });
    if (status_of(pos2tex_loop, r.out) != 0) fail("pos2tex refuses the records", r.out);
    if (status_of(sheet_loop, r.out) != 0) fail("the sheet refuses the records", r.out);

    const filter_result n = run_filter(normalize, chunked_input{input, piece});
    if (n.status != r.status || n.err != r.err) fail("--normalize tells other faults", n.err);
    lines_of(n.out, [&](std::string_view line) {
        chess::position pos;
        char fen[chess::max_fen + 1];
        if (chess::read_fen(line, pos) != chess::fen_ok || std::string_view(fen, chess::write_fen(pos, fen)) != line) {
            fail("--normalize line does not read back", line);
        }
        if (count-- == 0) fail("--normalize gives more lines", line);
    });
    if (count != 0) fail("--normalize gives fewer lines", n.out);

    const std::size_t cut = input.size() * (data[0] >> 5) / 7;
    const filter_result failed = run_filter(records, chunked_input{input, piece, cut, EIO});
    if (failed.status != 2 || !r.out.starts_with(failed.out) ||
        !std::string_view(failed.err).ends_with("fen2pos: read error: Input/output error\n")) {
        fail("failed read", failed.err);
    }
    return 0;
}
