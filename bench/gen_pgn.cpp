// Writes a PGN collection for the benchmark: games of random legal moves
// dressed as real files dress them, and, after every 20 of them, the next of
// the PGN files given (the examples: real games and puzzles), until the
// output reaches the size asked for. The same arguments give the same bytes
// everywhere.
//
//   gen_pgn [--annotated] MEGABYTES SEED [PGN_FILE]...
//
// Two kinds of game alternate at random: the export of an online server (a
// [%clk] comment after every move and an [%eval] now and then, moves written
// 1. e4 { ... } 1... e5) and an annotated game (comments, NAGs, nested
// variations, lines of at most 79 characters); with --annotated, only the
// annotated kind.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "chess/chess.h"
#include "positions.h"

namespace {

using bench::random_bits;

// 0 to n - 1, for a count n above 0.
int below(random_bits& rng, int n) { return static_cast<int>(rng.below(static_cast<unsigned>(n))); }

// Movetext with its lines wrapped at 79 characters.
struct movetext {
    std::string text;
    std::size_t line_start = 0;
    void word(const std::string& w) {
        if (text.size() > line_start) {
            if (text.size() - line_start + 1 + w.size() > 79) {
                text += '\n';
                line_start = text.size();
            } else {
                text += ' ';
            }
        }
        text += w;
    }
};

std::string san_of(const chess::position& pos, const chess::move_list& legal, const chess::move& m) {
    char san[8];
    return std::string(san, chess::write_san(pos, legal, m, san));
}

// A server's comment: the clock, with the engine's evaluation in
// hundredths of a pawn when `eval` is not 0.
std::string clock(int seconds, int eval) {
    char text[64];
    if (eval != 0) {
        std::snprintf(text, sizeof text, "{ [%%eval %.2f] [%%clk %d:%02d:%02d] }", eval / 100.0, seconds / 3600,
                      seconds / 60 % 60, seconds % 60);
    } else {
        std::snprintf(text, sizeof text, "{ [%%clk %d:%02d:%02d] }", seconds / 3600, seconds / 60 % 60, seconds % 60);
    }
    return text;
}

const char* const comments[] = {
    "{ A natural developing move. }",
    "{ The critical test of the opening, played by Tal and\n Kasparov alike. }",
    "{ Weak; the bishop belongs on e2. }",
    "{ White's pieces are better coordinated, but the\n pawn structure favours Black in the long run. }",
    "{ The only move. }",
};
const char* const nags[] = {"$1", "$2", "$3", "$4", "$5", "$6", "$10", "$14", "$15", "$16", "$18", "$19"};
const char* const names[] = {"Carlsen, Magnus",       "Nakamura, Hikaru",    "Polgar, Judit",      "Tal, Mikhail",
                             "Capablanca, Jose Raul", "Alekhine, Alexander", "Botvinnik, Mikhail", "Kasparov, Garry"};
const char* const results[] = {"1-0", "0-1", "1/2-1/2", "*"};

// A side line from `pos`: a few random moves, in parentheses, maybe with a
// comment and a nested line.
void variation(chess::position pos, random_bits& rng, movetext& out, int depth) {
    const int plies = 1 + below(rng, 4);
    std::string line = "(";
    for (int i = 0; i < plies; ++i) {
        chess::move_list legal;
        chess::legal_moves(pos, legal);
        if (legal.count == 0) break;
        const chess::move m = legal.moves[below(rng, legal.count)];
        std::string w;
        if (i == 0 || pos.side == chess::white) {
            w = std::to_string(pos.move_number) + (pos.side == chess::white ? "." : "...");
        }
        w += san_of(pos, legal, m);
        if (i == 0) {
            out.word(line + w);
        } else {
            out.word(w);
        }
        if (depth < 3 && below(rng, 8) == 0) variation(pos, rng, out, depth + 1);
        chess::make_move(pos, m);
    }
    if (below(rng, 3) == 0) out.word(comments[below(rng, 5)]);
    out.text += ')';
}

// The movetext of a game of random legal moves, ended by `result` (or by
// the result its mate or stalemate gives, which is put into `result`).
std::string movetext_of(bool online, random_bits& rng, std::string& result) {
    chess::position pos = chess::start_position();
    movetext text;
    const int plies = 40 + below(rng, 90);
    int seconds[2] = {180, 180};
    for (int ply = 0; ply < plies; ++ply) {
        chess::move_list legal;
        chess::legal_moves(pos, legal);
        if (legal.count == 0) break;
        const chess::move m = legal.moves[below(rng, legal.count)];
        const bool white = pos.side == chess::white;
        const std::string number = std::to_string(pos.move_number) + (white ? "." : "...");
        const std::string san = san_of(pos, legal, m);
        if (online) {
            text.word(number);
            text.word(san);
            seconds[pos.side] -= below(rng, 6);
            if (seconds[pos.side] < 0) seconds[pos.side] = 0;
            text.word(clock(seconds[pos.side], below(rng, 4) == 0 ? below(rng, 600) - 300 : 0));
        } else {
            if (white) text.word(number + san);
            else text.word(san);
            if (below(rng, 10) == 0) text.word(nags[below(rng, 12)]);
            if (below(rng, 12) == 0) text.word(comments[below(rng, 5)]);
            if (below(rng, 10) == 0) variation(pos, rng, text, 0);
            // After a note, Black's move is numbered again.
            if (white && (text.text.back() == '}' || text.text.back() == ')')) {
                chess::position after = pos;
                chess::make_move(after, m);
                chess::move_list replies;
                chess::legal_moves(after, replies);
                if (replies.count > 0 && ply + 1 < plies) {
                    const chess::move r = replies.moves[below(rng, replies.count)];
                    text.word(std::to_string(after.move_number) + "..." + san_of(after, replies, r));
                    chess::make_move(pos, m);
                    chess::make_move(pos, r);
                    ++ply;
                    continue;
                }
            }
        }
        chess::make_move(pos, m);
    }
    {
        chess::move_list legal;
        chess::legal_moves(pos, legal);
        if (legal.count == 0) {
            result = !chess::in_check(pos) ? "1/2-1/2" : pos.side == chess::white ? "0-1" : "1-0";
        }
    }
    text.word(result);
    return text.text;
}

void game(int number, random_bits& rng, std::string& out, bool annotated_only) {
    const bool online = below(rng, 2) == 0 && !annotated_only;
    // The moves are played first: a game that ends in mate or stalemate
    // has the result that goes with it.
    random_bits moves_rng{rng.next()};
    std::string result = results[below(rng, 4)];
    std::string body = movetext_of(online, moves_rng, result);
    out += "[Event \"" + std::string(online ? "Rated blitz game" : "Club championship") + "\"]\n";
    out += "[Site \"" + std::string(online ? "https://example.org/game" : "Reykjavik ISL") + "\"]\n";
    out += "[Date \"2026.0" + std::to_string(1 + number % 9) + ".1" + std::to_string(number % 10) + "\"]\n";
    out += "[Round \"" + std::to_string(1 + number % 11) + "\"]\n";
    out += "[White \"" + std::string(names[below(rng, 8)]) + "\"]\n";
    out += "[Black \"" + std::string(names[below(rng, 8)]) + "\"]\n";
    out += "[Result \"" + result + "\"]\n";
    out += "[WhiteElo \"" + std::to_string(1500 + below(rng, 1300)) + "\"]\n";
    out += "[BlackElo \"" + std::to_string(1500 + below(rng, 1300)) + "\"]\n";
    if (online) {
        out += "[TimeControl \"180+0\"]\n[Termination \"Normal\"]\n";
    } else {
        out += "[ECO \"B" + std::to_string(10 + below(rng, 90)) + "\"]\n[Annotator \"gen_pgn\"]\n";
    }
    out += '\n';

    out += body;
    out += "\n\n";
}

bool read_file(const char* path, std::string& out) {
    std::FILE* f = std::fopen(path, "rb");
    if (f == nullptr) return false;
    char block[65536];
    std::size_t n;
    while ((n = std::fread(block, 1, sizeof block, f)) > 0) out.append(block, n);
    std::fclose(f);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const bool annotated_only = argc > 1 && std::string(argv[1]) == "--annotated";
    if (annotated_only) {
        --argc;
        ++argv;
    }
    if (argc < 3) {
        std::fputs("usage: gen_pgn [--annotated] MEGABYTES SEED [PGN_FILE]...\n", stderr);
        return 2;
    }
    const std::uint64_t limit = std::strtoull(argv[1], nullptr, 10) * 1000000ULL;
    random_bits rng{std::strtoull(argv[2], nullptr, 10)};
    std::vector<std::string> files;
    for (int i = 3; i < argc; ++i) {
        files.emplace_back();
        if (!read_file(argv[i], files.back())) {
            std::fprintf(stderr, "gen_pgn: cannot read %s\n", argv[i]);
            return 2;
        }
        files.back() += '\n';
    }
    std::uint64_t written = 0;
    std::string chunk;
    for (int number = 1; written < limit; ++number) {
        chunk.clear();
        game(number, rng, chunk, annotated_only);
        if (!files.empty() && number % 20 == 0) chunk += files[static_cast<std::size_t>(number / 20) % files.size()];
        if (std::fwrite(chunk.data(), 1, chunk.size(), stdout) != chunk.size()) return 2;
        written += chunk.size();
    }
    return std::fflush(stdout) == 0 ? 0 : 2;
}
