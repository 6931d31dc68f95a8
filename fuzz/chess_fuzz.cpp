// The rules of chess over arbitrary text: a FEN record on the first line,
// move texts on the lines after it. Nothing may crash, and:
// - a position read has one king a side, and its placement written and read
//   back (with the side) gives the same placement;
// - every legal move leaves the mover's king safe, gives check exactly when
//   gives_check says so, keeps the board's three
//   views of the pieces in agreement, and written as SAN reads back as
//   itself, by both forms of read_san, and is written the same by both forms
//   of write_san;
// - the moves generated for each square alone make up the whole list, and
//   so do those of each kind to each square, and the moves counted are as
//   many;
// - each move text reads the same by both forms of read_san, and a move read
//   is legal and reads back as itself from its written SAN.
// A line that starts with '@' is a walk instead: each byte after it (up to
// max_walk of them) plays the legal move of that number (modulo their
// count), each move played checked as every move of the first position is.
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "chess/chess.h"
#include "chess/internal.h"

namespace {

// The longest walk: longer ones would mostly repeat the checks slowly.
constexpr std::size_t max_walk = 64;

[[noreturn]] void fail(const char* what, std::string_view detail) {
    std::fprintf(stderr, "property failed: %s: %.*s\n", what, static_cast<int>(detail.size()), detail.data());
    std::abort();
}

void check(bool holds, const char* what, std::string_view detail) {
    if (!holds) fail(what, detail);
}

bool consistent(const chess::position& pos) {
    if (pos.by_color[0] & pos.by_color[1]) return false;
    chess::bitboard all = 0;
    for (int k = chess::pawn; k <= chess::king; ++k) {
        if (all & pos.by_kind[k]) return false;
        all |= pos.by_kind[k];
    }
    if (all != (pos.by_color[0] | pos.by_color[1])) return false;
    for (int sq = 0; sq < 64; ++sq) {
        const chess::piece_kind k = pos.kind_at[sq];
        if (k == chess::no_kind ? (all >> sq) & 1 : !((pos.by_kind[k] >> sq) & 1)) return false;
    }
    return std::popcount(pos.by_color[0] & pos.by_kind[chess::king]) == 1 &&
           std::popcount(pos.by_color[1] & pos.by_kind[chess::king]) == 1;
}

std::string san(const chess::position& pos, const chess::move& m) {
    char buffer[8];
    return std::string(buffer, chess::write_san(pos, m, buffer));
}

// The properties of one legal move of the position.
void check_move(const chess::position& pos, const chess::move_list& legal, const chess::move& m,
                std::string_view where) {
    chess::position after = pos;
    chess::make_move(after, m);
    check(consistent(after), "board views disagree after a move", where);
    chess::position mover = after;
    mover.side = pos.side;
    check(!chess::in_check(mover), "a move leaves the king attacked", where);
    check(chess::board::gives_check(pos, m) == chess::in_check(after), "gives_check differs from in_check", where);
    char buffer[8];
    const std::string written(buffer, chess::write_san(pos, legal, m, buffer));
    check(written == san(pos, m), "the two forms of write_san differ", written);
    chess::move back;
    check(chess::read_san(pos, written, back) == chess::san_ok && back == m, "written SAN does not read back", written);
    check(chess::read_san(pos, legal, written, back) == chess::san_ok && back == m,
          "written SAN does not read back from the list", written);
    chess::move_list candidates;
    check(chess::read_san(pos, written, back, candidates) == chess::san_ok && back == m,
          "written SAN does not read back with its candidates", written);
    check(std::string_view(buffer, chess::write_san(pos, candidates, m, buffer)) == written,
          "write_san from read_san's candidates differs", written);
}

// The moves generated for the square alone are those of the whole list to
// it.
void check_square(const chess::position& pos, const chess::move_list& legal, int sq, std::string_view where) {
    chess::move_list some;
    const int n = chess::board::generate_moves(pos, some.moves, chess::board::bit(sq), chess::board::all_kinds);
    int expected = 0;
    for (int i = 0; i < legal.count; ++i) expected += legal.moves[i].to == sq;
    check(n == expected, "moves to a square differ from the whole list's", where);
    // And those of each kind alone, found from the square, are the list's.
    for (int k = chess::pawn; k <= chess::king; ++k) {
        const int m = chess::board::generate_moves_to(pos, some.moves, sq, static_cast<chess::piece_kind>(k));
        int of_kind = 0;
        for (int i = 0; i < legal.count; ++i) of_kind += legal.moves[i].to == sq && legal.moves[i].kind == k;
        check(m == of_kind, "moves of a kind to a square differ from the whole list's", where);
        for (int j = 0; j < m; ++j) {
            bool found = false;
            for (int i = 0; i < legal.count; ++i) found |= legal.moves[i] == some.moves[j];
            check(found && some.moves[j].to == sq && some.moves[j].kind == k,
                  "a move of a kind to a square is not legal", where);
        }
    }
}

// Every move and every square of the position.
void check_moves(const chess::position& pos, std::string_view where) {
    chess::move_list legal;
    chess::legal_moves(pos, legal);
    check(chess::board::count_moves(pos) == legal.count, "moves counted differ from moves generated", where);
    for (int sq = 0; sq < 64; ++sq) check_square(pos, legal, sq, where);
    for (int i = 0; i < legal.count; ++i) check_move(pos, legal, legal.moves[i], where);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view in(reinterpret_cast<const char*>(data), size);
    const std::size_t line_end = in.find('\n');
    const std::string_view fen = in.substr(0, line_end);
    chess::position pos;
    const chess::fen_result r = chess::read_fen(fen, pos);
    check(chess::fen_result_text(r) != nullptr, "no text for a result", fen);
    if (r != chess::fen_ok) return 0;
    check(consistent(pos), "board views disagree after reading", fen);

    char placement[72];
    const std::size_t n = chess::write_placement(pos, placement);
    std::string again(placement, n);
    again += pos.side == chess::white ? " w" : " b";
    chess::position reread;
    check(chess::read_fen(again, reread) == chess::fen_ok, "written placement does not read", again);
    char placement2[72];
    check(std::string_view(placement2, chess::write_placement(reread, placement2)) == std::string_view(placement, n),
          "written placement reads as another", again);

    check_moves(pos, fen);

    chess::move_list legal;
    chess::legal_moves(pos, legal);
    std::string_view rest = line_end == std::string_view::npos ? std::string_view() : in.substr(line_end + 1);
    while (!rest.empty()) {
        const std::size_t end = rest.find('\n');
        const std::string_view text = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        if (!text.empty() && text[0] == '@') {
            for (unsigned char c : text.substr(1, max_walk)) {
                if (legal.count == 0) break;
                const chess::move m = legal.moves[c % legal.count];
                check_move(pos, legal, m, text);
                check_square(pos, legal, m.to, text);
                chess::make_move(pos, m);
                chess::legal_moves(pos, legal);
            }
            continue;
        }
        chess::move a, b;
        const chess::san_result ra = chess::read_san(pos, text, a);
        const chess::san_result rb = chess::read_san(pos, legal, text, b);
        check(ra == rb, "the two forms of read_san give different results", text);
        if (ra != chess::san_ok) continue;
        check(a == b, "the two forms of read_san read different moves", text);
        bool found = false;
        for (int i = 0; i < legal.count; ++i) found |= legal.moves[i] == a;
        check(found, "a move read is not legal", text);
        chess::move back;
        const std::string written = san(pos, a);
        check(chess::read_san(pos, written, back) == chess::san_ok && back == a, "read move written reads as another",
              written);
        chess::make_move(pos, a);
        check(consistent(pos), "board views disagree after a move read", text);
        chess::legal_moves(pos, legal);
    }
    return 0;
}
