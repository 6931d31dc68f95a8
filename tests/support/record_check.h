// The properties of pgn2pos's output that hold for any input, checked by the
// property test over the examples and by the fuzz target:
//
// - every line is a record `BOARD/ SIDE TOKEN game G, N. SAN` (N... for
//   Black) and ends with a line feed;
// - the token is a legal move of its board (read with every castling right
//   the board allows and the en passant square the token needs), and SAN is
//   that move's canonical SAN there;
// - within a game, the next record's board is the board after the move, and
//   its move number and side come later (the next half-move, or a later one
//   after passes); games are numbered upwards;
// - every line on standard error is `pgn2pos: game G, line L: WHAT` with a
//   known WHAT, or a final read or write error line; status 0 comes with no
//   line and status 1 with at least one.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "chess/chess.h"

namespace pgn2pos_check {

struct record {
    std::string_view board;  // with its final '/'
    char side = 0;
    std::string_view token;
    std::uint64_t game = 0;
    std::uint64_t move_number = 0;
    std::string_view san;
    bool no_move = false;  // "BOARD/ SIDE -0000 game G", --first's for a game without moves
};

inline bool read_number(std::string_view& s, std::uint64_t& out) {
    std::size_t i = 0;
    out = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9' && i < 19) out = out * 10 + static_cast<unsigned>(s[i++] - '0');
    if (i == 0 || (i > 1 && s[0] == '0')) return false;
    s.remove_prefix(i);
    return true;
}

inline bool take(std::string_view& s, std::string_view prefix) {
    if (!s.starts_with(prefix)) return false;
    s.remove_prefix(prefix.size());
    return true;
}

// Splits a record line (without its line feed); false when it is not one.
inline bool parse_record(std::string_view line, record& r) {
    std::size_t space = line.find(' ');
    if (space == std::string_view::npos) return false;
    r.board = line.substr(0, space);
    line.remove_prefix(space + 1);
    if (line.size() < 2 || (line[0] != 'w' && line[0] != 'b') || line[1] != ' ') return false;
    r.side = line[0];
    line.remove_prefix(2);
    space = line.find(' ');
    if (space == std::string_view::npos) return false;
    r.token = line.substr(0, space);
    line.remove_prefix(space + 1);
    if (r.token == "-0000") {
        r.no_move = true;
        return take(line, "game ") && read_number(line, r.game) && line.empty();
    }
    if (!take(line, "game ") || !read_number(line, r.game) || !take(line, ", ") || !read_number(line, r.move_number)) {
        return false;
    }
    if (!take(line, r.side == 'w' ? ". " : "... ")) return false;
    r.san = line;
    return !r.san.empty() && r.san.find(' ') == std::string_view::npos;
}

// The token of a move, as pgn2pos writes it.
inline std::string token_of(const chess::move& m) {
    static constexpr char letter[] = "?PNBRQK";
    auto square = [](chess::square s) {
        return std::string{static_cast<char>('a' + s % 8), static_cast<char>('1' + s / 8)};
    };
    std::string t(1, letter[m.kind]);
    t += square(m.from);
    if (m.captured != chess::no_kind) {
        t += 'x';
        t += letter[m.captured];
    }
    t += square(m.to);
    if (m.promotion != chess::no_kind) {
        t += '=';
        t += letter[m.promotion];
    }
    return t;
}

// The legal move of `pos` whose token is `token`, out of the moves put in
// `legal`; nullptr when there is none.
inline const chess::move* legal_move_with_token(const chess::position& pos, std::string_view token,
                                                chess::move_list& legal) {
    chess::legal_moves(pos, legal);
    for (int i = 0; i < legal.count; ++i) {
        if (token_of(legal.moves[i]) == token) return &legal.moves[i];
    }
    return nullptr;
}

inline std::string placement(const chess::position& pos) {
    char text[72];
    return std::string(text, chess::write_placement(pos, text));
}

// The half-moves played before a record's move, from its number and side.
inline std::uint64_t ply_of(const record& r) { return 2 * (r.move_number - 1) + (r.side == 'b' ? 1 : 0); }

// The checks of the records in `out`; returns what is wrong, or "".
inline std::string check_records(std::string_view out) {
    if (!out.empty() && out.back() != '\n') return "output does not end with a line feed";
    bool have_previous = false;
    record previous;
    std::string expected_board;  // the board after the previous record's move
    std::uint64_t line_number = 0;
    while (!out.empty()) {
        const std::size_t feed = out.find('\n');
        const std::string_view line = out.substr(0, feed);
        out.remove_prefix(feed + 1);
        ++line_number;
        const std::string where = "record " + std::to_string(line_number) + " (" + std::string(line) + "): ";
        record r;
        if (!parse_record(line, r)) return where + "not a record";
        if (r.game == 0 || (have_previous && r.game < previous.game)) return where + "game numbers out of order";
        const bool same_game = have_previous && r.game == previous.game;
        if (same_game && (r.no_move || previous.no_move)) return where + "a game of no moves has another record";
        if (same_game) {
            // Passes (null moves) between two records leave the board and
            // skip plies: the plies go up, by one without a pass.
            if (r.board != expected_board) return where + "board is not the one after the previous move";
            if (ply_of(r) <= ply_of(previous)) return where + "move number and side do not follow";
        }
        // The position of the board, with the rights the token may need.
        std::string fen(r.board.substr(0, r.board.empty() ? 0 : r.board.size() - 1));
        fen += ' ';
        fen += r.side;
        fen += " KQkq ";
        const std::string counters = " 0 " + std::to_string(r.move_number);
        chess::position pos;
        if (chess::read_fen(fen + "-" + counters, pos) != chess::fen_ok) return where + "board is not a position";
        // A pawn that takes a pawn on an empty square takes en passant.
        if (r.token.size() == 7 && r.token[0] == 'P' && r.token[3] == 'x' && r.token[4] == 'P') {
            const int to = (r.token[5] - 'a') + 8 * (r.token[6] - '1');
            if (to >= 0 && to < 64 && pos.kind_at[to] == chess::no_kind &&
                chess::read_fen(fen + std::string(r.token.substr(5, 2)) + counters, pos) != chess::fen_ok) {
                return where + "board is not a position";
            }
        }
        if (placement(pos) != r.board) return where + "board is not written as FEN writes it";
        if (r.no_move) {
            previous = r;
            have_previous = true;
            continue;
        }
        chess::move_list legal;
        const chess::move* played = legal_move_with_token(pos, r.token, legal);
        if (played == nullptr) return where + "token is not a legal move of the board";
        char san[8];
        if (std::string_view(san, chess::write_san(pos, legal, *played, san)) != r.san) {
            return where + "SAN is not the move's";
        }
        chess::make_move(pos, *played);
        expected_board = placement(pos);
        previous = r;
        have_previous = true;
    }
    return "";
}

// The wordings of a game cut short, after "pgn2pos: game G, line L: ".
inline bool known_fault(std::string_view what) {
    for (std::string_view move_fault : {"illegal move \"", "ambiguous move \"", "unreadable move \"", "null move \""}) {
        if (what.starts_with(move_fault)) {
            const std::size_t at = what.rfind("\" at ");
            if (at == std::string_view::npos || at < move_fault.size() - 1) return false;
            std::string_view place = what.substr(at + 5);
            std::uint64_t n;
            return read_number(place, n) && (place == "." || place == "...");
        }
    }
    if (what.starts_with("bad FEN tag \"")) return what.find("\": ") != std::string_view::npos;
    if (what.starts_with("unsupported variant \"")) return what.ends_with("\"");
    return what == "unreadable tag" || what == "tag left open" || what == "comment left open" ||
           what == "variation left open";
}

// Checks the standard error of a run with `status`; returns what is wrong, or "".
inline std::string check_diagnostics(std::string_view err, int status) {
    if (!err.empty() && err.back() != '\n') return "standard error does not end with a line feed";
    std::uint64_t faults = 0, last_game = 0;
    bool io_line = false;
    while (!err.empty()) {
        std::string_view line = err.substr(0, err.find('\n'));
        err.remove_prefix(line.size() + 1);
        if (io_line) return "a line after the read or write error";
        if (line.starts_with("pgn2pos: read error: ") || line.starts_with("pgn2pos: write error: ")) {
            io_line = true;
            continue;
        }
        std::uint64_t game, line_number;
        if (!take(line, "pgn2pos: game ") || !read_number(line, game) || !take(line, ", line ") ||
            !read_number(line, line_number) || !take(line, ": ") || !known_fault(line)) {
            return "a line of standard error of the wrong shape";
        }
        if (game <= last_game) return "two lines for one game, or games out of order";
        last_game = game;
        ++faults;
    }
    if (io_line != (status == 2)) return "status 2 without a read or write error line, or the other way";
    if (status != 2 && (faults > 0) != (status == 1)) return "status does not match the faults told";
    return "";
}

}  // namespace pgn2pos_check

#include "chess/write_fen.h"

namespace pgn2pos_check {

// The checks of the --fen lines `fen_out` of the same input as the records
// `records_out`; returns what is wrong, or "". Each line is FEN, UCI, SAN
// and game number between tabs, one for each record: its FEN reads back
// through read_fen to a position that write_fen writes as the same text
// (so that its castling rights and en passant square are ones a position
// keeps), with the record's board and side; its UCI is the record's move,
// its SAN and game number the record's. Within a game, the line after a
// move one half-move later has the FEN of the position after it (clocks,
// rights and en passant square included).
inline std::string check_fen_lines(std::string_view fen_out, std::string_view records_out) {
    std::uint64_t line_number = 0;
    bool have_previous = false;
    record previous;
    chess::position after;  // the position after the previous line's move
    while (!fen_out.empty() || !records_out.empty()) {
        ++line_number;
        const std::size_t fen_feed = fen_out.find('\n'), record_feed = records_out.find('\n');
        if (fen_feed == std::string_view::npos || record_feed == std::string_view::npos) {
            return "line " + std::to_string(line_number) + ": not as many FEN lines as records";
        }
        const std::string_view line = fen_out.substr(0, fen_feed);
        record r;
        if (!parse_record(records_out.substr(0, record_feed), r)) return "record not read";
        fen_out.remove_prefix(fen_feed + 1);
        records_out.remove_prefix(record_feed + 1);
        const std::string where = "FEN line " + std::to_string(line_number) + " (" + std::string(line) + "): ";
        std::string_view fields[4];
        std::string_view rest = line;
        for (int i = 0; i < 4; ++i) {
            const std::size_t tab = rest.find('\t');
            fields[i] = rest.substr(0, tab);
            rest = tab == std::string_view::npos ? std::string_view{} : rest.substr(tab + 1);
            if ((i < 3) == (tab == std::string_view::npos)) return where + "not four fields";
        }
        chess::position pos;
        if (chess::read_fen(fields[0], pos) != chess::fen_ok) return where + "FEN not read";
        char text[chess::max_fen + 1];
        if (std::string_view(text, chess::write_fen(pos, text)) != fields[0]) return where + "FEN does not read back";
        if (placement(pos) != r.board || (pos.side == chess::white ? 'w' : 'b') != r.side ||
            pos.move_number != r.move_number) {
            return where + "not the record's position";
        }
        chess::move_list legal;
        const chess::move* played = legal_move_with_token(pos, r.token, legal);
        if (played == nullptr) return where + "the record's move is not legal here";
        char uci[chess::max_uci];
        if (std::string_view(uci, chess::write_uci(*played, uci)) != fields[1]) return where + "UCI is not the move's";
        if (fields[2] != r.san || fields[3] != std::to_string(r.game)) return where + "SAN or game number differ";
        if (have_previous && previous.game == r.game && ply_of(r) == ply_of(previous) + 1) {
            char expected[chess::max_fen + 1];
            if (std::string_view(expected, chess::write_fen(after, expected)) != fields[0]) {
                return where + "not the position after the previous move";
            }
        }
        after = pos;
        chess::make_move(after, *played);
        previous = r;
        have_previous = true;
    }
    return "";
}

}  // namespace pgn2pos_check
