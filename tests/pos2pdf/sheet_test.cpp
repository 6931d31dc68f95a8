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
constexpr char start_ranks[] = "rnbqkbnr/pppppppp/********/********/********/********/PPPPPPPP/RNBQKBNR";

TEST(SheetCaptions, GameMovesAndHeadings) {
    const std::string input = std::string(start_field) + " w Pf2f3 game 1, 1. f3\n" + start_field +
                              " b Pe7e5 game 1, 1... e5\n" + start_field + " w Qd1h5 game 12, 30. Qxh7#\n";
    const sheet_result r = run_sheet(input);
    ASSERT_EQ(r.status, sheet::status_done);
    EXPECT_EQ(body_of(r.document), std::string("\\sheetdiagram{w}{") + start_ranks + "}{1. f3}\n" +
                                       "\\sheetdiagram{b}{" + start_ranks + "}{1... e5}\n" +
                                       "\\sheetgame{12}\n\\sheetdiagram{w}{" + start_ranks + "}{30. Qxh7\\char35{}}\n");
    EXPECT_EQ(r.document.substr(r.document.size() - 27), "\\end{sheet}\n\\end{document}\n");
    EXPECT_EQ(r.answers, "");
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
        {"w Ng1xPe2", "Ng1\\sheettakes{}e2", 'w'},
        {"b Ke8g8", "\\sheetblack{}0--0", 'b'},
        {"w Ke1c1", "0--0--0", 'w'},
        // Not a pgn2pos comment: shown as a comment.
        {"w Pe2e4 game 1, 1. \\x", "game 1, 1. \\sheetascii{92}x\\sheetnewline{}e2\\sheetto{}e4", 'w'},
        {"w Pe2e4 game one, 1. e4", "game one, 1. e4\\sheetnewline{}e2\\sheetto{}e4", 'w'},
        // Squares that are not squares: the four characters.
        {"w e2e4", "2e4\\sheetbad{}", 'w'},
    };
    for (const auto& c : cases) {
        const sheet_result r = run_sheet(std::string(start_field) + " " + std::string(c.record) + "\n");
        ASSERT_EQ(r.status, sheet::status_done) << c.record;
        EXPECT_EQ(body_of(r.document), "\\sheetdiagram{" + std::string(1, c.side) + "}{" + start_ranks + "}{" +
                                           std::string(c.caption) + "}\n")
            << c.record;
    }
}

// A position without a move (its squares 0000, as in the token -0000): the
// board with its comment alone, and in a puzzle sheet no answer but that
// comment.
TEST(SheetCaptions, PositionsWithoutAMove) {
    const std::string input = std::string(start_field) + " w -0000 mate in 2, a study\n" + start_field + " b -0000\n" +
                              start_field + " b -0000 \\ % {}\n";
    EXPECT_EQ(body_of(run_sheet(input).document),
              std::string("\\sheetdiagram{w}{") + start_ranks + "}{mate in 2, a study}\n" + "\\sheetdiagram{b}{" +
                  start_ranks + "}{}\n" + "\\sheetdiagram{b}{" + start_ranks + "}{" + text_of("\\ % {}") + "}\n");
    sheet::options opts;
    opts.puzzles = true;
    const sheet_result r = run_sheet(input, opts);
    ASSERT_EQ(r.status, sheet::status_done);
    EXPECT_EQ(body_of(r.document), std::string("\\sheetdiagram{w}{") + start_ranks + "}{1. White to move}\n" +
                                       "\\sheetdiagram{b}{" + start_ranks + "}{2. Black to move}\n" +
                                       "\\sheetdiagram{b}{" + start_ranks + "}{3. Black to move}\n");
    EXPECT_EQ(r.answers, "\\sheetanswer{1. mate in 2, a study}\n\\sheetanswer{3. " + text_of("\\ % {}") + "}\n");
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
        {"w Pb7b8=N", "b7\\sheetto{}b8N"},
        {"w Pb7b8r", "b7\\sheetto{}b8R"},
        {"w Pb7b8", "b7\\sheetto{}b8Q"},
        {"w Pb7xRa8=B", "b7\\sheettakes{}a8B"},
        {"b Pg2xRh1=N", "\\sheetblack{}g2\\sheettakes{}h1N"},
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
        EXPECT_EQ(body_of(r.document), std::string("\\sheetdiagram{w}{") + start_ranks + "}{" +
                                           text_of(std::string(c.shown, 'a')) + (c.cut ? "\\sheetdots{}" : "") +
                                           "\\sheetnewline{}e2\\sheetto{}e4}\n")
            << c.as << " " << c.more;
    }
}

TEST(SheetPuzzles, NumbersAndAnswers) {
    const std::string input =
        std::string(start_field) + " w Qd1h5 game 3, 12. Qh7#\n" + start_field + " b Pe7e5 Saavedra: 1... e5\n";
    sheet::options opts;
    opts.puzzles = true;
    const sheet_result r = run_sheet(input, opts);
    ASSERT_EQ(r.status, sheet::status_done);
    EXPECT_EQ(body_of(r.document), std::string("\\sheetdiagram{w}{") + start_ranks + "}{1. White to move}\n" +
                                       "\\sheetdiagram{b}{" + start_ranks + "}{2. Black to move}\n");
    const std::string end = "\\end{sheet}\n\\sheetanswers\n\\end{document}\n";
    EXPECT_EQ(r.document.substr(r.document.size() - end.size()), end);
    EXPECT_EQ(r.answers, "\\sheetanswer{1. Qh7\\char35{}}\n\\sheetanswer{2. e7\\sheetto{}e5 (Saavedra: 1... e5)}\n");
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
