// pos2pdf-sheet's loop: the captions of each kind of record, the side to
// move, puzzles with their answers, and the ends of a run (a bad record, a
// failed read or write).
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "pos2pdf/sheet.h"
#include "tests/support/run_filter.h"
#include "tex/safe_text.h"

namespace {

using testing_support::chunked_input;
using testing_support::read_chunked;
using testing_support::string_output;
using testing_support::write_string;

// The safe form of a text, as a caption shows it.
std::string text_of(std::string_view text) {
    string_output out;
    {
        io::output_buffer buffer({write_string, &out});
        tex::write_text(buffer, text);
        buffer.flush();
    }
    return out.bytes;
}

struct sheet_result {
    int status;
    std::string document, answers, err;
};

sheet_result run_sheet(std::string_view input, const sheet::options& opts = {}, std::size_t piece = 7) {
    chunked_input in{input, piece};
    string_output document, answers, err;
    const int status = sheet::run({read_chunked, &in}, {write_string, &document}, {write_string, &answers},
                                  {write_string, &err}, opts);
    return {status, document.bytes, answers.bytes, err.bytes};
}

// The lines of the document between its preamble and its end.
std::string body_of(const std::string& document) {
    const std::string start = "\\begin{sheet}\n", end = "\\end{sheet}\n";
    const std::size_t from = document.find(start) + start.size();
    return document.substr(from, document.find(end) - from);
}

constexpr char start_field[] = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR/";
// The starting position in the diagram font's glyphs, White at the bottom.
constexpr char start_glyphs[] = "rmblkans/opopopop/0Z0Z0Z0Z/Z0Z0Z0Z0/0Z0Z0Z0Z/Z0Z0Z0Z0/POPOPOPO/SNAQJBMR";

// A board's line: \sheetdiagram{SIDE}{VIEW}{GLYPHS}{MARKS}{CAPTION}.
std::string diagram(char side, std::string_view glyphs, std::string_view marks, std::string_view caption,
                    char view = 'w') {
    return "\\sheetdiagram{" + std::string(1, side) + "}{" + std::string(1, view) + "}{" + std::string(glyphs) + "}{" +
           std::string(marks) + "}{" + std::string(caption) + "}\n";
}

TEST(SheetCaptions, GameMovesAndHeadings) {
    const std::string input = std::string(start_field) + " w Pf2f3 game 1, 1. f3\n" + start_field +
                              " b Pe7e5 game 1, 1... e5\n" + start_field + " w Qd1h5 game 12, 30. Qxh7#\n";
    const sheet_result r = run_sheet(input);
    ASSERT_EQ(r.status, sheet::status_done);
    // Each game under its heading, its boards marked with their moves, and
    // after its last record its final position.
    const char after_e5[] = "rmblkans/opopZpop/0Z0Z0Z0Z/Z0Z0o0Z0/0Z0Z0Z0Z/Z0Z0Z0Z0/POPOPOPO/SNAQJBMR";
    const char after_qh7[] = "rmblkans/opopopop/0Z0Z0Z0Z/Z0Z0Z0ZQ/0Z0Z0Z0Z/Z0Z0Z0Z0/POPOPOPO/SNA0JBMR";
    EXPECT_EQ(body_of(r.document), "\\sheetgame{1}\n" + diagram('w', start_glyphs, "5655", "1. f3") +
                                       diagram('b', start_glyphs, "4143", "1... e5") +
                                       diagram('w', after_e5, "4143", "\\sheetafter{}1... e5") + "\\sheetgame{12}\n" +
                                       diagram('w', start_glyphs, "3773", "30. \\sheetfig{Q}xh7\\char35{}") +
                                       diagram('b', after_qh7, "3773", "\\sheetafter{}30. \\sheetfig{Q}xh7\\char35{}"));
    EXPECT_EQ(r.document.substr(r.document.size() - 27), "\\end{sheet}\n\\end{document}\n");
    EXPECT_EQ(r.answers, "");
    // With letters, and each board after its move: no final position.
    sheet::options opts;
    opts.after = true;
    opts.letters = true;
    const std::string game = std::string(start_field) + " w Qd1h5 game 12, 30. Qxh7#\n";
    EXPECT_EQ(body_of(run_sheet(game, opts).document),
              "\\sheetgame{12}\n" + diagram('b', after_qh7, "3773", "\\sheetafter{}30. Qxh7\\char35{}"));
}

TEST(SheetBoards, TheBoardAfterEachKindOfMove) {
    // Castling moves the rook too, en passant takes the pawn beside, a
    // promotion makes the piece named (a queen where none is), as the long
    // form reads the move.
    const struct {
        std::string_view record, glyphs, marks, caption;
    } cases[] = {
        {"r3k2r/8/8/8/8/8/8/R3K2R/ w Ke1g1", "rZ0ZkZ0s/Z0Z0Z0Z0/0Z0Z0Z0Z/Z0Z0Z0Z0/0Z0Z0Z0Z/Z0Z0Z0Z0/0Z0Z0Z0Z/S0Z0ZRJ0",
         "4767", "O-{}O"},
        {"r3k2r/8/8/8/8/8/8/R3K2R/ b Ke8c8", "0Zks0Z0s/Z0Z0Z0Z0/0Z0Z0Z0Z/Z0Z0Z0Z0/0Z0Z0Z0Z/Z0Z0Z0Z0/0Z0Z0Z0Z/S0Z0J0ZR",
         "4020", "\\sheetblack{}O-{}O-{}O"},
        {"4k3/8/8/3pP3/8/8/8/4K3/ w Pe5xPd6", "0Z0ZkZ0Z/Z0Z0Z0Z0/0Z0O0Z0Z/Z0Z0Z0Z0/0Z0Z0Z0Z/Z0Z0Z0Z0/0Z0Z0Z0Z/Z0Z0J0Z0",
         "4332", "e5\\sheettakes{}d6"},
        {"4k3/1P6/8/8/8/8/6p1/4K3/ w Pb7b8=N",
         "0M0ZkZ0Z/Z0Z0Z0Z0/0Z0Z0Z0Z/Z0Z0Z0Z0/0Z0Z0Z0Z/Z0Z0Z0Z0/0Z0Z0ZpZ/Z0Z0J0Z0", "1110",
         "b7\\sheetto{}b8\\sheetfig{N}"},
        {"4k3/1P6/8/8/8/8/6p1/4K2R/ b Pg2xRh1",
         "0Z0ZkZ0Z/ZPZ0Z0Z0/0Z0Z0Z0Z/Z0Z0Z0Z0/0Z0Z0Z0Z/Z0Z0Z0Z0/0Z0Z0Z0Z/Z0Z0J0Zq", "6677",
         "\\sheetblack{}g2\\sheettakes{}h1\\sheetfig{Q}"},
    };
    sheet::options opts;
    opts.after = true;
    for (const auto& c : cases) {
        const sheet_result r = run_sheet(std::string(c.record) + "\n", opts);
        ASSERT_EQ(r.status, sheet::status_done) << c.record;
        const char mover = c.record.find(" b ") != std::string_view::npos ? 'w' : 'b';
        EXPECT_EQ(body_of(r.document), diagram(mover, c.glyphs, c.marks, "\\sheetafter{}" + std::string(c.caption)))
            << c.record;
    }
}

TEST(SheetBoards, FlippedForBlackOrTheSideToMove) {
    const std::string input = std::string(start_field) + " w Pe2e4\n" + start_field + " b Pe7e5\n";
    const char flipped_start[] = "RMBJQANS/OPOPOPOP/0Z0Z0Z0Z/Z0Z0Z0Z0/0Z0Z0Z0Z/Z0Z0Z0Z0/popopopo/snaklbmr";
    sheet::options opts;
    opts.bottom = sheet::view::black;
    EXPECT_EQ(body_of(run_sheet(input, opts).document),
              diagram('w', flipped_start, "3133", "e2\\sheetto{}e4", 'b') +
                  diagram('b', flipped_start, "3634", "\\sheetblack{}e7\\sheetto{}e5", 'b'));
    opts.bottom = sheet::view::mover;
    EXPECT_EQ(body_of(run_sheet(input, opts).document),
              diagram('w', start_glyphs, "4644", "e2\\sheetto{}e4") +
                  diagram('b', flipped_start, "3634", "\\sheetblack{}e7\\sheetto{}e5", 'b'));
}

TEST(SheetCaptions, CommentsAndLongMoves) {
    const struct {
        std::string_view record, caption;
        char side;
    } cases[] = {
        {"w Pe2e4", "e2\\sheetto{}e4", 'w'},
        {"b Pe7e5  a comment \r", "a comment\\sheetnewline{}\\sheetblack{}e7\\sheetto{}e5", 'b'},
        // The side from the from-square's piece when the character is
        // neither w nor b; White's for an empty square.
        {"x Pe7e5", "\\sheetblack{}e7\\sheetto{}e5", 'b'},
        {"x Pe4e5", "e4\\sheetto{}e5", 'w'},
        {"w Ng1xPe2", "\\sheetfig{N}g1\\sheettakes{}e2", 'w'},
        {"b Ke8g8", "\\sheetblack{}O-{}O", 'b'},
        {"w Ke1c1", "O-{}O-{}O", 'w'},
        // Not a pgn2pos comment: shown as a comment.
        {"w Pe2e4 game 1, 1. \\x", "game 1, 1. \\sheetascii{92}x\\sheetnewline{}e2\\sheetto{}e4", 'w'},
        {"w Pe2e4 game one, 1. e4", "game one, 1. e4\\sheetnewline{}e2\\sheetto{}e4", 'w'},
        // Squares that are not squares: the four characters.
        {"w e2e4", "2e4\\sheetbad{}", 'w'},
    };
    for (const auto& c : cases) {
        const sheet_result r = run_sheet(std::string(start_field) + " " + std::string(c.record) + "\n");
        ASSERT_EQ(r.status, sheet::status_done) << c.record;
        const std::string body = body_of(r.document);
        EXPECT_EQ(body.substr(0, 15), "\\sheetdiagram{" + std::string(1, c.side)) << c.record;
        EXPECT_EQ(body.substr(body.rfind("}{") + 2), std::string(c.caption) + "}\n") << c.record;
    }
}

// A position without a move (its squares 0000, as in the token -0000): the
// board with its comment alone, and in a puzzle sheet no answer but that
// comment.
TEST(SheetCaptions, PositionsWithoutAMove) {
    const std::string input = std::string(start_field) + " w -0000 mate in 2, a study\n" + start_field + " b -0000\n" +
                              start_field + " b -0000 \\ % {}\n";
    EXPECT_EQ(body_of(run_sheet(input).document), diagram('w', start_glyphs, "", "mate in 2, a study") +
                                                      diagram('b', start_glyphs, "", "") +
                                                      diagram('b', start_glyphs, "", text_of("\\ % {}")));
    sheet::options opts;
    opts.puzzles = true;
    const sheet_result r = run_sheet(input, opts);
    ASSERT_EQ(r.status, sheet::status_done);
    EXPECT_EQ(body_of(r.document), diagram('w', start_glyphs, "", "\\sheetpuzzle{1}{w}") +
                                       diagram('b', start_glyphs, "", "\\sheetpuzzle{2}{b}") +
                                       diagram('b', start_glyphs, "", "\\sheetpuzzle{3}{b}"));
    EXPECT_EQ(r.answers, "\\sheetanswer{1}{mate in 2, a study}\n\\sheetanswer{3}{" + text_of("\\ % {}") + "}\n");
    // Without any answer, no heading for the answers.
    const sheet_result none = run_sheet(std::string(start_field) + " w -0000\n", opts);
    const std::string end = "\\end{sheet}\n\\end{document}\n";
    EXPECT_EQ(none.document.substr(none.document.size() - end.size()), end);
    EXPECT_EQ(none.answers, "");
}

TEST(SheetCaptions, Promotions) {
    const struct {
        std::string_view record, caption;
    } cases[] = {
        {"w Pb7b8=N", "b7\\sheetto{}b8\\sheetfig{N}"},
        {"w Pb7b8r", "b7\\sheetto{}b8\\sheetfig{R}"},
        {"w Pb7b8", "b7\\sheetto{}b8\\sheetfig{Q}"},
        {"w Pb7xRa8=B", "b7\\sheettakes{}a8\\sheetfig{B}"},
        {"b Pg2xRh1=N", "\\sheetblack{}g2\\sheettakes{}h1\\sheetfig{N}"},
    };
    for (const auto& c : cases) {
        const sheet_result r = run_sheet(std::string("r3k3/1P6/8/8/8/8/6p1/4K2R/ ") + std::string(c.record) + "\n");
        ASSERT_EQ(r.status, sheet::status_done) << c.record;
        const std::string body = body_of(r.document);
        EXPECT_EQ(body.substr(body.rfind("}{") + 2), std::string(c.caption) + "}\n") << c.record;
    }
}

TEST(SheetCaptions, LongCommentCutAtACharacter) {
    // Around the limit: a comment of `as` a's and then `more`, and the a's
    // that are shown, with an ellipsis or (just at the limit) without. The
    // limit counts the rest of the line, the blank before the comment too.
    constexpr std::size_t room = sheet::comment_limit - 1;
    const struct {
        std::size_t as;
        std::string_view more;
        std::size_t shown;
        bool cut;
    } cases[] = {
        {room - 1, "\xc3\xa9 tail", room - 1, true},   // an e acute split after its first byte
        {room - 2, "\xe2\x80\x94 x", room - 2, true},  // an em dash split after its second
        {room - 1, "\xe2\x80\x94 x", room - 1, true},  // after its first
        {room, "\xc3\xa9", room, true},                // the cut before a character
        {room, "aaa", room, true},
        {room, "", room, false},
    };
    for (const auto& c : cases) {
        const std::string comment = std::string(c.as, 'a') + std::string(c.more);
        const sheet_result r = run_sheet(std::string(start_field) + " w Pe2e4 " + comment + "\n");
        ASSERT_EQ(r.status, sheet::status_done) << c.as << " " << c.more;
        EXPECT_EQ(body_of(r.document), diagram('w', start_glyphs, "4644",
                                               text_of(std::string(c.shown, 'a')) + (c.cut ? "\\sheetdots{}" : "") +
                                                   "\\sheetnewline{}e2\\sheetto{}e4"))
            << c.as << " " << c.more;
    }
}

TEST(SheetPuzzles, NumbersAndWholeSolutions) {
    // A game's first record is its puzzle and the game's line its answer,
    // numbered as a book numbers it; a person's record is a puzzle of its
    // own, answered by the line of moves its comment carries (whole, or
    // after a label, as fen2pos writes a puzzle's), else by its move and
    // comment. No board shows its move.
    const std::string f = start_field;
    const std::string input =
        f + " b Bf8c5 game 3, 20... Bc5\n" + f + " w Nd5f6 game 3, 21. Nf6+\n" + f + " b Pg7xNf6 game 3, 21... gxf6\n" +
        f + " w Bc4xPf7 game 3, 22. Bxf7#\n" + f + " w Nd5f6 game 4, 1. Nf6+\n" + f + " b Pe7e5 Saavedra 1895\n" + f +
        " b Qd8h4 1... Qh4# 2. Ke2\n" + f + " w Qb3b8 puzzle Op16x, rating 1650: 16. Qb8+ Nxb8 17. Rd8#\n";
    sheet::options opts;
    opts.puzzles = true;
    const sheet_result r = run_sheet(input, opts);
    ASSERT_EQ(r.status, sheet::status_done);
    EXPECT_EQ(body_of(r.document), diagram('b', start_glyphs, "", "\\sheetpuzzle{1}{b}") +
                                       diagram('w', start_glyphs, "", "\\sheetpuzzle{2}{w}") +
                                       diagram('b', start_glyphs, "", "\\sheetpuzzle{3}{b}") +
                                       diagram('b', start_glyphs, "", "\\sheetpuzzle{4}{b}") +
                                       diagram('w', start_glyphs, "", "\\sheetpuzzle{5}{w}"));
    const std::string end = "\\end{sheet}\n\\sheetanswers\n\\end{document}\n";
    EXPECT_EQ(r.document.substr(r.document.size() - end.size()), end);
    EXPECT_EQ(
        r.answers,
        "\\sheetanswer{1}{20... \\sheetfig{B}c5 21. \\sheetfig{N}f6+ gxf6 22. \\sheetfig{B}xf7\\char35{}}\n"
        "\\sheetanswer{2}{1. \\sheetfig{N}f6+}\n"
        "\\sheetanswer{3}{\\sheetblack{}e7\\sheetto{}e5 (Saavedra 1895)}\n"
        "\\sheetanswer{4}{1... \\sheetfig{Q}h4\\char35{} 2. \\sheetfig{K}e2}\n"
        "\\sheetanswer{5}{16. \\sheetfig{Q}b8+ \\sheetfig{N}xb8 17. \\sheetfig{R}d8\\char35{} (puzzle Op16x, rating "
        "1650)}\n");
}

TEST(SheetPreamble, Options) {
    sheet::options opts;
    opts.columns = 3;
    opts.size = sheet::paper::letter;
    opts.coordinates = false;
    EXPECT_EQ(run_sheet("", opts).document,
              "\\documentclass{article}\n\\def\\SheetColumns{3}\n\\def\\SheetPaper{letter}\n"
              "\\def\\SheetCoordinates{no}\n\\usepackage{sheet}\n\\begin{document}\n\\begin{sheet}\n"
              "\\end{sheet}\n\\end{document}\n");
    // A board's width, and a title: TeX through the safe forms on the
    // page, UTF-16 in hex in the metadata (a blank run as one space, a
    // control byte and bad UTF-8 as U+FFFD, a character past U+FFFF as a
    // surrogate pair).
    opts.columns = 0;
    opts.board = "4.5";
    opts.title = "\\x} \xc3\xa9\t\t)\x01\xff\xf0\x9f\x98\x80";
    EXPECT_EQ(run_sheet("", opts).document,
              "\\documentclass{article}\n\\def\\SheetColumns{0}\n\\def\\SheetPaper{letter}\n"
              "\\def\\SheetCoordinates{no}\n\\def\\SheetBoard{4.5cm}\n"
              "\\def\\SheetTitle{\\sheetascii{92}x\\sheetascii{125} \\'e )\\sheetbad{}\\sheetbad{}\\sheetbad{}}\n"
              "\\pdfinfo{/Title <FEFF005C0078007D002000E900200029FFFDFFFDD83DDE00>}\n"
              "\\usepackage{sheet}\n\\begin{document}\n\\begin{sheet}\n\\end{sheet}\n\\end{document}\n");
}

TEST(SheetPreamble, BoardWidths) {
    for (const char* good : {"2", "4", "4.5", "12.25", "20", "20.0", "02"}) {
        EXPECT_TRUE(sheet::valid_board_width(good)) << good;
    }
    for (const char* bad : {"", "1", "1.99", "21", "20.5", "4.", ".5", "4.555", "4,5", "-4", "4cm", "100"}) {
        EXPECT_FALSE(sheet::valid_board_width(bad)) << bad;
    }
}

TEST(SheetEnds, BadRecordsReadAndWriteFailures) {
    const struct {
        std::string_view input, err;
    } bad[] = {
        {"8/8/8/8/8/8/8/7/ w Pe2e4\n", "pos2pdf-sheet: a bad record: line=1\n"},
        {"8/8/8/8/8/8/8/8/ w Pe2e4\n8/8/8/8/8/8/8/8x/ w Pe2e4\n", "pos2pdf-sheet: a bad record: line=1\n"},
        {"8/8/8/8/8/8/8/8/", "pos2pdf-sheet: a bad record: line=1\n"},
        {"8/8/8/8/8/8/8/8/ w", "pos2pdf-sheet: a bad record: line=1\n"},
        {std::string_view("8/8/8/8/8/8/8/\0"
                          "7/ w Pe2e4\n",
                          26),
         "pos2pdf-sheet: a bad record: line=1\n"},
    };
    for (const auto& c : bad) {
        const sheet_result r = run_sheet(c.input);
        EXPECT_EQ(r.status, sheet::status_bad_record) << c.input;
        EXPECT_EQ(r.err, c.err) << c.input;
    }
    const std::string record = std::string(start_field) + " w Pe2e4\n";
    chunked_input failing{record, 8, 20, EIO};
    string_output document, answers, err;
    EXPECT_EQ(sheet::run({read_chunked, &failing}, {write_string, &document}, {write_string, &answers},
                         {write_string, &err}, {}),
              sheet::status_io_failure);
    EXPECT_EQ(err.bytes, "pos2pdf-sheet: read error: Input/output error\n");
    chunked_input input{record};
    string_output full;
    full.fail_after = 10;
    string_output err2;
    EXPECT_EQ(
        sheet::run({read_chunked, &input}, {write_string, &full}, {write_string, &answers}, {write_string, &err2}, {}),
        sheet::status_io_failure);
    EXPECT_EQ(err2.bytes, "pos2pdf-sheet: write error: No space left on device\n");
}

TEST(SheetEnds, PiecesOfAnySizeGiveTheSameDocument) {
    const std::string input =
        std::string(start_field) + " w Pe2e4 a comment \xc3\xa9\n" + start_field + "\n b\n Pe7e5 game 1, 1... e5";
    const sheet_result whole = run_sheet(input, {}, std::string::npos);
    for (std::size_t piece = 1; piece < 40; ++piece) {
        const sheet_result r = run_sheet(input, {}, piece);
        EXPECT_EQ(r.document, whole.document) << piece;
        EXPECT_EQ(r.status, whole.status) << piece;
    }
}

}  // namespace
