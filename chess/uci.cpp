// Moves read in UCI: the strict form checked here, then the one move it can
// name found among the legal moves of the piece on its from-square to its
// to-square, as the generator makes them (generate_moves_to, which read_san
// calls for the same text): the list that write_san needs is the one looked
// in, and no notation is read twice.
#include "chess/chess.h"
#include "chess/internal.h"
#include "chess/write_fen.h"

namespace chess {

namespace {

bool is_file(char c) { return c >= 'a' && c <= 'h'; }
bool is_rank(char c) { return c >= '1' && c <= '8'; }

}  // namespace

san_result read_uci(const position& pos, std::string_view text, move& out, move_list& candidates) {
    candidates.count = 0;
    if (text.size() != 4 && text.size() != 5) return san_unreadable;
    if (!is_file(text[0]) || !is_rank(text[1]) || !is_file(text[2]) || !is_rank(text[3])) return san_unreadable;
    piece_kind promotion = no_kind;
    if (text.size() == 5) {
        if (text[4] != 'q' && text[4] != 'r' && text[4] != 'b' && text[4] != 'n') return san_unreadable;
        promotion = board::kind_of_letter[text[4]];
    }
    const int from = board::square_at(text[0] - 'a', text[1] - '1');
    const int to = board::square_at(text[2] - 'a', text[3] - '1');
    if (!(pos.by_color[pos.side] & board::bit(from))) return san_illegal;
    candidates.count = board::generate_moves_to(pos, candidates.moves, to, pos.kind_at[from]);
    // A move to the last rank without a letter names four promotions, and
    // so none; a letter after a move that promotes nothing names none.
    const move* named = nullptr;
    for (int i = 0; i < candidates.count; ++i) {
        const move& m = candidates.moves[i];
        if (m.from == from && m.promotion == promotion) named = &m;
    }
    if (named == nullptr) return san_illegal;
    out = *named;
    return san_ok;
}

}  // namespace chess
