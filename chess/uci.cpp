// Moves read in UCI: the strict form checked here, the move named by the
// SAN reader, which reads the long forms too.
#include "chess/chess.h"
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
    if (text.size() == 5 && text[4] != 'q' && text[4] != 'r' && text[4] != 'b' && text[4] != 'n') {
        return san_unreadable;
    }
    move m;
    const san_result result = read_san(pos, text, m, candidates);
    if (result == san_unreadable) return san_unreadable;
    // A move to the last rank without a letter names four promotions; a
    // letter after a move that promotes nothing names none.
    if (result != san_ok || (text.size() == 5) != (m.promotion != no_kind)) return san_illegal;
    out = m;
    return san_ok;
}

}  // namespace chess
