// Writes fen2pos's benchmark input: COUNT FEN lines, or with --csv a puzzle
// CSV of COUNT rows, of positions from games of random legal moves (up to
// 80 plies; a row's FEN is the position before the game's last move, its
// Moves that move and up to four more, in UCI). The same bytes for the same
// arguments everywhere.
//
//   gen_fen COUNT SEED [--csv]
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "chess/chess.h"
#include "chess/write_fen.h"
#include "positions.h"

int main(int argc, char** argv) {
    if (argc < 3 || argc > 4 || (argc == 4 && std::strcmp(argv[3], "--csv") != 0)) {
        std::fprintf(stderr, "usage: gen_fen COUNT SEED [--csv]\n");
        return 2;
    }
    const long count = std::atol(argv[1]);
    const bool csv = argc == 4;
    bench::random_bits random{std::strtoull(argv[2], nullptr, 10)};
    if (csv)
        std::fputs("PuzzleId,FEN,Moves,Rating,RatingDeviation,Popularity,NbPlays,Themes,GameUrl,OpeningTags\n", stdout);
    std::string line;
    chess::move_list legal;
    for (long i = 0; i < count; ++i) {
        chess::position pos = chess::start_position(), before = pos;
        chess::move last{};
        const unsigned plies = 1 + random.below(80);
        for (unsigned k = 0; k < plies; ++k) {
            chess::legal_moves(pos, legal);
            if (legal.count == 0) break;
            before = pos;
            last = legal.moves[random.below(static_cast<unsigned>(legal.count))];
            chess::make_move(pos, last);
        }
        // A puzzle needs a move after the opponent's: a game that ended
        // with a mate or stalemate is made again.
        chess::legal_moves(pos, legal);
        if (csv && legal.count == 0) {
            --i;
            continue;
        }
        char text[chess::max_fen + 1];
        if (!csv) {
            line.assign(text, chess::write_fen(pos, text));
            line += '\n';
            std::fwrite(line.data(), 1, line.size(), stdout);
            continue;
        }
        // The opponent's move, and up to four moves of a solution after it.
        line = "b" + std::to_string(i) + ",";
        line.append(text, chess::write_fen(before, text));
        line += ',';
        line.append(text, chess::write_uci(last, text));
        for (unsigned k = random.below(4) + 1; k > 0; --k) {
            chess::legal_moves(pos, legal);
            if (legal.count == 0) break;
            const chess::move m = legal.moves[random.below(static_cast<unsigned>(legal.count))];
            line += ' ';
            line.append(text, chess::write_uci(m, text));
            chess::make_move(pos, m);
        }
        line += "," + std::to_string(1000 + random.below(1500)) + ",75,90,1000,middlegame short,,\n";
        std::fwrite(line.data(), 1, line.size(), stdout);
    }
    return std::ferror(stdout) || std::fflush(stdout) ? 1 : 0;
}
