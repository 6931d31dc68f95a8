// The safe forms of outside text: every byte, or UTF-8 character, printed
// as itself, and none of them reaching TeX as a command.
#include "tex/safe_text.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "tests/support/run_filter.h"

namespace {

using testing_support::string_output;
using testing_support::write_string;

std::string text_of(std::string_view text, bool prose = false, unsigned char before = ' ') {
    string_output out;
    {
        io::output_buffer buffer({write_string, &out});
        if (prose) {
            tex::write_prose(buffer, text, before);
        } else {
            tex::write_text(buffer, text);
        }
        buffer.flush();
    }
    return out.bytes;
}

TEST(SafeText, EveryByteAsItself) {
    const struct {
        std::string_view text, tex;
    } cases[] = {
        {"plain words, 1.e4 (!) [x] *+=/;:@", "plain words, 1.e4 (!{}) [x] *+=/;:@"},
        {"\\input{/etc/passwd}", "\\sheetascii{92}input\\sheetascii{123}/etc/passwd\\sheetascii{125}"},
        {"$x^2$ 100% #1 ~_&",
         "\\char36{}x\\sheetascii{94}2\\char36{} 100\\char37{} \\char35{}1 "
         "\\sheetascii{126}\\sheetascii{95}\\char38{}"},
        {"'\"`<>|",
         "\\sheetascii{13}\\sheetascii{34}\\sheetascii{18}\\sheetascii{60}\\sheetascii{62}\\sheetascii{124}"},
        {"-- !` ?`", "-{}-{} !{}\\sheetascii{18} ?{}\\sheetascii{18}"},
        {"a \t\r b", "a b"},
        {std::string_view("\0\x01\x7f", 3), "\\sheetbad{}\\sheetbad{}\\sheetbad{}"},
        // UTF-8: the table's characters, one the fonts lack, and invalid
        // sequences, one mark for each maximal invalid subsequence.
        {"caf\xc3\xa9 \xc5\x81\xc3\xb3"
         "d\xc5\xba",
         "caf\\'e \\L{}\\'od\\'z"},
        {"\xe2\x80\x93\xe2\x80\x9c\xe2\x80\x9d\xe2\x99\x94", "--{}``{}''{}\\sheetfig{K}"},
        {"\xc4\xa7", "\\sheetbad{}"},
        // The other fonts' characters: TS1, T1, LGR, OT2, AMS, and a form
        // read as its own character.
        {"\xe2\x82\xac\xc2\xbd\xc4\x85\xcf\x83\xd0\x96\xe2\x96\xa1\xc4\x90",
         "\\sheettc{191}\\sheettc{189}\\sheetec{161}\\sheetgreek{115}\\sheetcyr{118}\\sheetams{3}"
         "\\sheetas{0110}{\\sheetec{208}}"},
        {"\xe9t\xe9", "\\sheetbad{}t\\sheetbad{}"},
        {"\xe2\x82x", "\\sheetbad{}x"},
        {"\xc0\xaf \xed\xa0\x80 \xf4\x90\x80\x80",
         "\\sheetbad{}\\sheetbad{} \\sheetbad{}\\sheetbad{}\\sheetbad{} "
         "\\sheetbad{}\\sheetbad{}\\sheetbad{}\\sheetbad{}"},
        {"\xf0\x9f\x98", "\\sheetbad{}"},
        // A word may break after any character past its 20th.
        {"abcdefghijklmnopqrstuvw x", "abcdefghijklmnopqrst\\sheetbreak{}u\\sheetbreak{}v\\sheetbreak{}w x"},
    };
    for (const auto& c : cases) EXPECT_EQ(text_of(c.text), c.tex) << c.text;
}

// Prose: ASCII quotes as typographic ones, opening or closing by the byte
// before them (that of an earlier piece too); every other byte as in
// write_text.
TEST(SafeText, ProseQuotes) {
    const struct {
        std::string_view text;
        unsigned char before;
        std::string_view tex;
    } cases[] = {
        {"The \"Immortal Game\", Bishop's", ' ', "The ``{}Immortal Game''{}, Bishop'{}s"},
        {"'a' (\"b\") [\"'c'\"] -'d'", ' ', "`{}a'{} (``{}b''{}) [``{}`{}c'{}''{}] -{}`{}d'{}"},
        {"\"x\"", 'a', "''{}x''{}"},
        {"\"x\"", '(', "``{}x''{}"},
        {"caf\xc3\xa9's \\{$}", ' ', "caf\\'e'{}s \\sheetascii{92}\\sheetascii{123}\\char36{}\\sheetascii{125}"},
    };
    for (const auto& c : cases) EXPECT_EQ(text_of(c.text, true, c.before), c.tex) << c.text;
}

}  // namespace
