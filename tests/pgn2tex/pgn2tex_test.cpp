// pgn2tex's loop in memory: the score as books set it, the heading, the
// diagrams chosen and their marks, outside text through the safe forms, and
// every fault with its line and status. Every case runs with its input
// handed over whole and in pieces of 1, 2, 3 and 7 bytes, which must give
// the same result.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "io/byte_io.h"
#include "pgn2tex/pgn2tex.h"
#include "tests/support/run_filter.h"
#include "tex/safe_text.h"

namespace {

using testing_support::chunked_input;
using testing_support::filter_result;
using testing_support::run_filter;

// run_filter is handed a function of the three streams alone, so the options travel to
// pgn2tex::run through this shared variable; run() has to set it before the first call.
pgn2tex::options current;
int run_current(io::byte_source in, io::byte_sink out, io::byte_sink err) {
    return pgn2tex::run(in, out, err, current);
}

// The input handed over whole gives the reference; each run in pieces is compared with it here, so
// a caller checks the returned result once against its expected value. A difference is reported
// and the remaining sizes still run.
filter_result run(const std::string& input, pgn2tex::options opts) {
    current = opts;
    const filter_result whole = run_filter(run_current, input);
    for (std::size_t piece : {1, 2, 3, 7}) {
        EXPECT_EQ(run_filter(run_current, chunked_input{input, piece}), whole) << "in pieces of " << piece;
    }
    return whole;
}

// Leaves out the preamble and the document's end, so expected texts hold the games alone. With
// letters a knight's move prints as Nf3, without them as \pgnfig{N}f3. The diagram choice stays at
// its default, which draws the final position when no comment marks one.
pgn2tex::options body(bool letters = true) {
    pgn2tex::options o;
    o.body = true;
    o.letters = letters;
    return o;
}

// The options come by value and the default argument is built afresh at each call, so no choice of
// diagrams leaks from one case into another.
pgn2tex::options with_diagrams(const char* list, pgn2tex::options o = body()) {
    EXPECT_TRUE(pgn2tex::read_diagrams(list, o.diagrams)) << list;
    return o;
}

// The heading of a game without tags.
const std::string no_tags = "\\pgnplayers{}{}\n\\pgninfo{}\n\\pgnopening{}\n\\pgnannotator{}\n\\pgnscore\n";

struct score_case {
    const char* name;
    std::string input;
    pgn2tex::options opts;
    filter_result expected;
};

void check(const std::vector<score_case>& cases) {
    for (const score_case& c : cases) {
        // All cases fail at the same source lines, in run() or just below, so only this name tells
        // them apart.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(run(c.input, c.opts), c.expected);
    }
}

// Move numbers as books set them, SAN whatever the PGN wrote, NAGs as their
// symbols, comments in the flow, variations in brackets by depth, clocks.
TEST(Pgn2texScore, AsBooksSetIt) {
    // Without "none" each game here, having no mark, would end with a diagram of its last
    // position.
    const pgn2tex::options none = with_diagrams("none");
    pgn2tex::options clocks = none;
    clocks.clocks = true;
    pgn2tex::options figurines = with_diagrams("none", body(false));
    // Black's move carries its number only when printed text other than a symbol parts it from
    // White's: e5 after {good move} becomes 1\pgnblack{}e5, but Nc6 after $14 stays bare, and so
    // does e5 after the empty "()". Symbols add up in order, $1 and $3 giving "!" and "!!", while
    // $200 prints nothing. Nge7 keeps its g because the knight on c6 reaches e7 too; Ng1f3 loses
    // its g1 because no other knight reaches f3.
    check({
        {"numbers after a comment, a variation and a NAG",
         "1. e4 {good\nmove} e5 (1... c5 2. Nf3 (2. c3) d6) 2. Nf3 $14 Nc6 $2 3. Bb5 !? a6 $1 $3 $200 *",
         none,
         {0,
          no_tags + "\\pgnmain{1.\\,e4} good move \\pgnmain{1\\pgnblack{}e5} (1\\pgnblack{}c5 2.\\,Nf3 [2.\\,c3] "
                    "2\\pgnblack{}d6) \\pgnmain{2.\\,Nf3} \\pgnsym{102} \\pgnmain{Nc6}? \\pgnmain{3.\\,Bb5}!? "
                    "\\pgnmain{a6}!!!\n\\pgnendscore\n",
          ""}},
        {"SAN as the rules write it, glyphs glued to moves",
         "1. Ng1f3 Nb8c6 2. e2-e4 d7d5 3. exd5 Qxd5 4. Nb1c3 Qd8 5. Bf1c4!? e6 6. 0-0 Bc5 7. d3 Nge7 8. Bg5 "
         "0-0 9. Ne4 Bb6 10. Nf6+ gxf6 *",
         none,
         {0,
          no_tags + "\\pgnmain{1.\\,Nf3} \\pgnmain{Nc6} \\pgnmain{2.\\,e4} \\pgnmain{d5} \\pgnmain{3.\\,exd5} "
                    "\\pgnmain{Qxd5} \\pgnmain{4.\\,Nc3} \\pgnmain{Qd8} \\pgnmain{5.\\,Bc4}!? \\pgnmain{e6} "
                    "\\pgnmain{6.\\,O-O} \\pgnmain{Bc5} \\pgnmain{7.\\,d3} \\pgnmain{Nge7} \\pgnmain{8.\\,Bg5} "
                    "\\pgnmain{O-O} \\pgnmain{9.\\,Ne4} \\pgnmain{Bb6} \\pgnmain{10.\\,Nf6+} \\pgnmain{gxf6}"
                    "\n\\pgnendscore\n",
          ""}},
        {"mate and a result",
         "1. f3 e5 2. g4 Qh4# 0-1",
         none,
         {0,
          no_tags + "\\pgnmain{1.\\,f3} \\pgnmain{e5} \\pgnmain{2.\\,g4} \\pgnmain{Qh4\\#} \\pgnresult{0--1}\n"
                    "\\pgnendscore\n",
          ""}},
        {"figurines, and commands never printed",
         "1. Nf3 {[%clk 0:03:00] [%eval 0.17] [%emt 0:00:01]} 1... Nf6 {[%clk 0:02:59]} 2. Nc3 {[%eval} *",
         figurines,
         {0,
          no_tags + "\\pgnmain{1.\\,\\pgnfig{N}f3} \\pgnmain{\\pgnfig{N}f6} \\pgnmain{2.\\,\\pgnfig{N}c3}\n"
                    "\\pgnendscore\n",
          ""}},
        {"clocks",
         "1. e4 {[%clk 0:03:00] fast} e5 {[%clk 0:02:59]} *",
         clocks,
         {0,
          no_tags + "\\pgnmain{1.\\,e4} \\pgnclock{0:03:00} fast \\pgnmain{1\\pgnblack{}e5} \\pgnclock{0:02:59}\n"
                    "\\pgnendscore\n",
          ""}},
        {"line ends, tabs and runs of blanks one space, none at a comment's ends",
         "1. e4 {\t a\r\n\tb  c\n} (1. d4 { d\n}) 1... e5 {  } *",
         none,
         {0, no_tags + "\\pgnmain{1.\\,e4} a b c (1.\\,d4 d) \\pgnmain{1\\pgnblack{}e5}\n\\pgnendscore\n", ""}},
        {"a null move, a variation holding nothing",
         "1. e4 -- 2. d4 () e5 *",
         none,
         {0,
          no_tags + "\\pgnmain{1.\\,e4} \\pgnmain{\\pgnnull{}} \\pgnmain{2.\\,d4} \\pgnmain{e5}\n"
                    "\\pgnendscore\n",
          ""}},
    });
}

// The heading: what is given of the tags, "?" and missing ones left out;
// every byte of a tag or a comment printed as itself, through the safe forms
// of prose; the result in the one form of the score's end.
TEST(Pgn2texHeading, TagsAndTextAsThemselves) {
    const std::string white = "O'Neil & {Co}", black = "$x^2\\input", comment = "50% ~ #1 \\end";
    // Expected text is built with the same tex::write_prose, so the cases check that tags and
    // comments pass through it whole, not what its escapes look like.
    auto safe = [](std::string_view text) {
        testing_support::string_output out;
        io::output_buffer buffer({testing_support::write_string, &out});
        tex::write_prose(buffer, text);
        // Has to come before out.bytes is read, since text may still be held in the buffer.
        buffer.flush();
        return out.bytes;
    };
    check({
        {"tags",
         "[Event \"Rated game\"]\n[Site \"Paris\"]\n[Date \"1858.??.??\"]\n[Round \"3\"]\n[White \"" + white +
             "\"]\n[Black \"" + black +
             "\"]\n[WhiteElo \"2400\"]\n[WhiteTitle \"GM\"]\n[BlackElo \"?\"]\n[Result \"1/2-1/2\"]\n"
             "[ECO \"B01\"]\n[Opening \"Scandinavian\"]\n[Annotator \"?\"]\n\n{" +
             comment + "} 1. e4 d5 1/2-1/2\n",
         with_diagrams("none"),
         {0,
          "\\pgnplayers{GM " + safe(white) + " (2400)}{" + safe(black) +
              "}\n\\pgninfo{Rated game, Paris, \\pgnround{}3, 1858, \\pgnhalf--\\pgnhalf{}"
              "}\n\\pgnopening{B01, Scandinavian}\n\\pgnannotator{}\n\\pgnscore\n" +
              safe(comment) + " \\pgnmain{1.\\,e4} \\pgnmain{d5} \\pgnresult{\\pgnhalf--\\pgnhalf{}}\n\\pgnendscore\n",
          ""}},
    });
    // A comment of any length, a character of two bytes across every piece,
    // and quotes across them too.
    std::string long_comment;
    // Without the quote the text would repeat every 3 bytes and the accented letter would keep one
    // place in all pieces of 3. The extra byte makes seven turns 22 bytes long, so the place
    // shifts; the whole comes to 18858 bytes.
    for (int i = 0; i < 6000; ++i) long_comment += i % 7 == 0 ? "'\xc3\xa9' " : "\xc3\xa9 ";
    const filter_result r = run("1. e4 {" + long_comment + "} *", with_diagrams("none"));
    // Done only after the run: the input keeps its last blank, and the expected text shows it
    // dropped.
    long_comment.pop_back();  // (the blank at its end)
    EXPECT_EQ(r.out, no_tags + "\\pgnmain{1.\\,e4} " + safe(long_comment) + "\n\\pgnendscore\n");
}

// The diagrams: where a comment marks them, and each --diagrams form; the
// squares and arrows of [%csl] and [%cal] on the marked one.
TEST(Pgn2texDiagrams, MarkedAndChosen) {
    // One character a square, rank 8 first, with a star for an empty square where FEN would write
    // a count.
    const std::string after_nf3 = "rnbqkbnr/pppppppp/********/********/********/*****N**/PPPPPPPP/RNBQKB*R";
    const std::string after_nc6 = "r*bqkbnr/pppppppp/**n*****/********/********/*****N**/PPPPPPPP/RNBQKB*R";
    // Squares count from 0, so a3 is {0}{2}; Xc5 is dropped, X being no colour. Arrows run between
    // the centres of squares: g1 to f3 is 6.5,0.5 to 5.5,2.5 through the midpoint 6.0,1.5,
    // followed by two points on either side of the line just short of its end. The first argument
    // of \pgndiagram is the side to move next, hence b after 1. Nf3. In the last case every=2
    // picks the position after White's second move, and "2..." the one after Black's.
    check({
        {"marks: [#] and # alone, not a#b nor [# x",
         "1. Nf3 {[#] [%csl Ra3,Gb4,Xc5,Yh8] [%cal Bg1f3,Rd2d4] a#b [# x}\n1... Nc6 { # } 2. e4 e5 *",
         body(),
         {0,
          no_tags + "\\pgnmain{1.\\,Nf3} a\\char35{}b [\\char35{} x\n\\pgndiagram{b}{" + after_nf3 +
              "}{\\pgnsquareR{0}{2}\\pgnsquareG{1}{3}\\pgnsquareY{7}{7}\\pgnarrowB{6.5}{0.5}{6.0}{1.5}{5.5}{2.5}"
              "{5.49,2.14}{5.79,2.28}\\pgnarrowR{3.5}{1.5}{3.5}{2.5}{3.5}{3.5}{3.33,3.17}{3.67,3.17}}"
              "{\\pgnafter{}1.\\,Nf3}\n\\pgnmain{1\\pgnblack{}Nc6}\n\\pgndiagram{w}{" +
              after_nc6 + "}{}{\\pgnafter{}1\\pgnblack{}Nc6}\n\\pgnmain{2.\\,e4} \\pgnmain{e5}\n\\pgnendscore\n",
          ""}},
        {"no mark: the final position",
         "1. Nf3 Nc6 *",
         body(),
         {0,
          no_tags + "\\pgnmain{1.\\,Nf3} \\pgnmain{Nc6}\n\\pgndiagram{w}{" + after_nc6 +
              "}{}{\\pgnafter{}1\\pgnblack{}Nc6}\n\n\\pgnendscore\n",
          ""}},
        {"--diagrams=marked: only the marked ones",
         "1. Nf3 Nc6 *",
         with_diagrams("marked"),
         {0, no_tags + "\\pgnmain{1.\\,Nf3} \\pgnmain{Nc6}\n\\pgnendscore\n", ""}},
        {"a FEN start, every=2, 2..., last",
         "[FEN \"4k3/8/8/8/8/8/8/4K2R w K - 0 1\"]\n1. O-O Kd7 2. Rf7+ Kd6 3. Kh2 Kd5 *",
         with_diagrams("start,every=2,2...,last"),
         {0,
          no_tags + "\n\\pgndiagram{w}{****k***/********/********/********/********/********/********/****K**R}{}"
                    "{\\pgnstartcaption{}}\n\\pgnmain{1.\\,O-O} \\pgnmain{Kd7} \\pgnmain{2.\\,Rf7+}\n"
                    "\\pgndiagram{b}{********/***k*R**/********/********/********/********/********/******K*}{}"
                    "{\\pgnafter{}2.\\,Rf7+}\n\\pgnmain{2\\pgnblack{}Kd6}\n"
                    "\\pgndiagram{w}{********/*****R**/***k****/********/********/********/********/******K*}{}"
                    "{\\pgnafter{}2\\pgnblack{}Kd6}\n\\pgnmain{3.\\,Kh2} \\pgnmain{Kd5}\n"
                    "\\pgndiagram{w}{********/*****R**/********/***k****/********/********/*******K/********}{}"
                    "{\\pgnafter{}3\\pgnblack{}Kd5}\n\n\\pgnendscore\n",
          ""}},
    });
}

TEST(Pgn2texDiagrams, ListsRead) {
    pgn2tex::diagram_choice d;
    ASSERT_TRUE(pgn2tex::read_diagrams("14,23...,every=3,last", d));
    EXPECT_TRUE(d.given && d.last && !d.marked && !d.start);
    EXPECT_EQ(d.every, 3u);
    // Stops the test here if the count is wrong, as the next line reads both entries.
    ASSERT_EQ(d.count, 2u);
    EXPECT_TRUE(d.numbers[0] == 14 && !d.black[0] && d.numbers[1] == 23 && d.black[1]);
    // Only the return value is checked, so nothing is promised about what d holds after a refusal.
    // The last entry is larger than 32 bits can hold.
    for (const char* bad : {"", "often", "every=", "every=0", "14..", "0", "marked,", "1x", "9999999999"}) {
        EXPECT_FALSE(pgn2tex::read_diagrams(bad, d)) << bad;
    }
}

// Every fault: its one line in pgn2pos's form, what was printed before it,
// and the next game printed; a bad move in a variation ends that variation.
TEST(Pgn2texFaults, ToldAndTheRunGoesOn) {
    const pgn2tex::options none = with_diagrams("none");
    const std::string next = "\n[White \"Next\"]\n1. d4 *\n";
    // Begins with the separator \pgnnextgame and its line feed, 13 characters. Where the faulty
    // game prints nothing, the next one is the first on the page and has no separator, so those
    // cases take substr(13).
    const std::string next_out =
        "\\pgnnextgame\n\\pgnplayers{Next}{}\n\\pgninfo{}\n\\pgnopening{}\n\\pgnannotator{}\n\\pgnscore\n"
        "\\pgnmain{1.\\,d4}\n\\pgnendscore\n";
    // Each "1. d4" replaces the first move of the line around it, so all 33 levels are legal and
    // only the depth is at issue.
    std::string deep = "1. e4 ";
    for (int i = 0; i < 33; ++i) deep += "( 1. d4 ";
    for (int i = 0; i < 33; ++i) deep += ") ";
    deep += "*";
    std::string deep_out = no_tags + "\\pgnmain{1.\\,e4}";
    // Of the 33 levels 32 are printed, the outermost in round brackets and the 31 inside it in
    // square ones; \pgntoodeep{} stands in for the last.
    for (int i = 0; i < 32; ++i) deep_out += i == 0 ? " (1.\\,d4" : " [1.\\,d4";
    deep_out += " \\pgntoodeep{}";
    for (int i = 0; i < 31; ++i) deep_out += "]";
    deep_out += ")\n\\pgnendscore\n";
    // A fault gives status 1 even when the next game prints well, but too deep a variation is no
    // fault: status 0 and no message. After the illegal Ke3 the rest of that line, Nf6, is dropped
    // too. A variation whose very first move is illegal, like 1... Kd7, leaves no brackets behind.
    check({
        {"an illegal move in the main line",
         "1. e4 e5 2. Ke3 Nf6 *" + next,
         none,
         {1, no_tags + "\\pgnmain{1.\\,e4} \\pgnmain{e5}\n\\pgnendscore\n" + next_out,
          "pgn2tex: game 1, line 1: illegal move \"Ke3\" at 2.\n"}},
        {"bad moves in variations: White's and Black's",
         "1. d4 (1. e4 e5 2. Ke3 Nf6) d5 (1... Kd7 2. c4) 2. c4 *",
         none,
         {1,
          no_tags + "\\pgnmain{1.\\,d4} (1.\\,e4 e5) \\pgnmain{1\\pgnblack{}d5} \\pgnmain{2.\\,c4}\n"
                    "\\pgnendscore\n",
          "pgn2tex: game 1, line 1: illegal move \"Ke3\" at 2 in a variation.\n"
          "pgn2tex: game 1, line 1: illegal move \"Kd7\" at 1... in a variation.\n"}},
        {"an unreadable tag: the game left out",
         "[White \"A\"]\n[Black]\n\n1. e4 *" + next,
         none,
         {1, next_out.substr(13), "pgn2tex: game 1, line 2: unreadable tag\n"}},
        {"another variant",
         "[Variant \"Crazyhouse\"]\n1. e4 *" + next,
         none,
         {1, next_out.substr(13), "pgn2tex: game 1, line 1: unsupported variant \"Crazyhouse\"\n"}},
        {"a bad FEN",
         "[FEN \"8/8/8/8/8/8/8/8 w - - 0 1\"]\n1. e4 *" + next,
         none,
         {1, next_out.substr(13),
          "pgn2tex: game 1, line 1: bad FEN tag \"8/8/8/8/8/8/8/8 w - - 0 1\": not exactly one king a side\n"}},
        {"a comment left open",
         "1. e4 {never closed",
         none,
         {1, no_tags + "\\pgnmain{1.\\,e4} never closed\n\\pgnendscore\n",
          "pgn2tex: game 1, line 1: comment left open\n"}},
        {"variations deeper than kept", deep, none, {0, deep_out, ""}},
    });
}

TEST(Pgn2texDocument, PreambleAndPages) {
    pgn2tex::options one_per_page;
    one_per_page.one_per_page = true;
    one_per_page.letters = true;
    EXPECT_TRUE(pgn2tex::read_diagrams("none", one_per_page.diagrams));
    // \pgnnewpage takes the place of \pgnnextgame between the games. The parentheses around the
    // expected value keep the macro from splitting it at the commas inside its braces.
    EXPECT_EQ(run("1. e4 *\n1. d4 *\n", one_per_page),
              (filter_result{0,
                             "\\documentclass[11pt,a4paper]{article}\n\\usepackage{pgn2tex}\n\\begin{document}\n" +
                                 no_tags + "\\pgnmain{1.\\,e4}\n\\pgnendscore\n\\pgnnewpage\n" + no_tags +
                                 "\\pgnmain{1.\\,d4}\n\\pgnendscore\n\\end{document}\n",
                             ""}));
}

}  // namespace
