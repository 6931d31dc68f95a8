/*
 * Writes outside bytes as TeX source that prints them, with TeX's special characters replaced.
 * Both entry points run one loop, write_safe, which squeezes blanks, looks ASCII bytes up by value
 * in one table, and takes the rest through decode_utf8 to a binary search in a second table,
 * sorted by code point. Prose differs only in its quotes, whose direction hangs on the byte
 * before; write_prose returns the last such byte for the caller to pass with the next piece.
 * Nothing else is carried between calls, so a UTF-8 character cut between two pieces is not joined
 * again.
 */
#include "tex/safe_text.h"

#include <algorithm>
#include <array>
#include <iterator>

namespace tex {

namespace {

// The form of each ASCII byte: empty for one that prints as itself.
constexpr std::array<std::string_view, 128> ascii_forms = [] {
    // Every view starts empty, which means the byte prints as itself, so only the exceptions are
    // set below. The table ends at 0x7f: an index must be checked to be below 0x80 first.
    std::array<std::string_view, 128> forms{};
    // Tab and carriage return get the mark here too, but write_safe takes blanks out before it
    // looks at this table.
    for (int c = 0; c < 0x20; ++c) forms[c] = "\\sheetbad{}";
    forms[0x7f] = "\\sheetbad{}";
    // The roman font has no glyph for these, or another one: the
    // typewriter font's.
    forms['"'] = "\\sheetascii{34}";
    // This number and the grave accent's 18 are places in the font, not the bytes' own codes 39
    // and 96; the other numbers of this group equal the byte.
    forms['\''] = "\\sheetascii{13}";
    forms['<'] = "\\sheetascii{60}";
    forms['>'] = "\\sheetascii{62}";
    forms['\\'] = "\\sheetascii{92}";
    forms['^'] = "\\sheetascii{94}";
    forms['_'] = "\\sheetascii{95}";
    forms['`'] = "\\sheetascii{18}";
    forms['{'] = "\\sheetascii{123}";
    forms['|'] = "\\sheetascii{124}";
    forms['}'] = "\\sheetascii{125}";
    forms['~'] = "\\sheetascii{126}";
    // The roman font's own, by number.
    forms['#'] = "\\char35{}";
    // The braces end the number. Without them a digit that follows in the text would be read into
    // it: $5 would become \char365 instead of \char36{}5.
    forms['$'] = "\\char36{}";
    forms['%'] = "\\char37{}";
    forms['&'] = "\\char38{}";
    // Not joined with what follows into a ligature (-- ---, !` ?`).
    forms['-'] = "-{}";
    // A left quote can still follow, from U+2018 in the other table. Without the braces the two
    // would join into the inverted exclamation mark, the very ligature that the form of U+00A1
    // uses on purpose.
    forms['!'] = "!{}";
    forms['?'] = "?{}";
    return forms;
}();

// The characters beyond ASCII that the fonts have, by code point: Latin-1
// and Latin Extended-A (but for Ħ ħ ĸ Ŀ ŀ ŉ Ŧ ŧ ſ), the quotes and dashes
// of European languages, Greek without the polytonic accents, Russian,
// the chess figurines and the commentary signs of chess books.
struct unicode_form {
    // The search key; the static_assert after the table checks its order.
    char32_t code;
    // TeX source that is complete by itself: a command word is closed by braces or a dollar sign,
    // so that a letter after it cannot be read into its name. An L with stroke before an o gives
    // \L{}o, where \Lo would be another command.
    std::string_view form;
};
// A new entry goes in at its place by code. In the \sheetas forms the first argument repeats the
// entry's code in hexadecimal, so the two must be changed together. White and black figurines
// share one form for each piece.
constexpr unicode_form unicode_forms[] = {
    {0x00a0, "~"},
    {0x00a1, "!`"},
    {0x00a2, "\\sheettc{162}"},
    {0x00a3, "{\\it\\$}"},
    {0x00a4, "\\sheettc{164}"},
    {0x00a5, "\\sheettc{165}"},
    {0x00a6, "\\sheettc{166}"},
    {0x00a7, "\\S{}"},
    {0x00a8, "\\sheetec{4}"},
    {0x00a9, "\\sheettc{169}"},
    {0x00aa, "\\sheettc{170}"},
    {0x00ab, "\\sheetec{19}"},
    {0x00ac, "$\\neg$"},
    {0x00ad, "\\-"},
    {0x00ae, "\\sheettc{174}"},
    {0x00af, "\\sheetec{9}"},
    {0x00b0, "$^\\circ$"},
    {0x00b1, "$\\pm$"},
    {0x00b2, "$^2$"},
    {0x00b3, "$^3$"},
    {0x00b4, "\\sheetec{1}"},
    {0x00b5, "$\\mu$"},
    {0x00b6, "\\P{}"},
    {0x00b7, "$\\cdot$"},
    {0x00b8, "\\sheetec{11}"},
    {0x00b9, "$^1$"},
    {0x00ba, "\\sheettc{186}"},
    {0x00bb, "\\sheetec{20}"},
    {0x00bc, "\\sheettc{188}"},
    {0x00bd, "\\sheettc{189}"},
    {0x00be, "\\sheettc{190}"},
    {0x00bf, "?`"},
    {0x00c0, "\\`A"},
    {0x00c1, "\\'A"},
    {0x00c2, "\\^A"},
    {0x00c3, "\\~A"},
    {0x00c4, "\\\"A"},
    {0x00c5, "\\AA{}"},
    {0x00c6, "\\AE{}"},
    {0x00c7, "\\c{C}"},
    {0x00c8, "\\`E"},
    {0x00c9, "\\'E"},
    {0x00ca, "\\^E"},
    {0x00cb, "\\\"E"},
    {0x00cc, "\\`I"},
    {0x00cd, "\\'I"},
    {0x00ce, "\\^I"},
    {0x00cf, "\\\"I"},
    {0x00d0, "\\sheetec{208}"},
    {0x00d1, "\\~N"},
    {0x00d2, "\\`O"},
    {0x00d3, "\\'O"},
    {0x00d4, "\\^O"},
    {0x00d5, "\\~O"},
    {0x00d6, "\\\"O"},
    {0x00d7, "$\\times$"},
    {0x00d8, "\\O{}"},
    {0x00d9, "\\`U"},
    {0x00da, "\\'U"},
    {0x00db, "\\^U"},
    {0x00dc, "\\\"U"},
    {0x00dd, "\\'Y"},
    {0x00de, "\\sheetec{222}"},
    {0x00df, "\\ss{}"},
    {0x00e0, "\\`a"},
    {0x00e1, "\\'a"},
    {0x00e2, "\\^a"},
    {0x00e3, "\\~a"},
    {0x00e4, "\\\"a"},
    {0x00e5, "\\aa{}"},
    {0x00e6, "\\ae{}"},
    {0x00e7, "\\c{c}"},
    {0x00e8, "\\`e"},
    {0x00e9, "\\'e"},
    {0x00ea, "\\^e"},
    {0x00eb, "\\\"e"},
    {0x00ec, "\\`\\i{}"},
    {0x00ed, "\\'\\i{}"},
    {0x00ee, "\\^\\i{}"},
    {0x00ef, "\\\"\\i{}"},
    {0x00f0, "\\sheetec{240}"},
    {0x00f1, "\\~n"},
    {0x00f2, "\\`o"},
    {0x00f3, "\\'o"},
    {0x00f4, "\\^o"},
    {0x00f5, "\\~o"},
    {0x00f6, "\\\"o"},
    {0x00f7, "$\\div$"},
    {0x00f8, "\\o{}"},
    {0x00f9, "\\`u"},
    {0x00fa, "\\'u"},
    {0x00fb, "\\^u"},
    {0x00fc, "\\\"u"},
    {0x00fd, "\\'y"},
    {0x00fe, "\\sheetec{254}"},
    {0x00ff, "\\\"y"},
    {0x0100, "\\=A"},
    {0x0101, "\\=a"},
    {0x0102, "\\u{A}"},
    {0x0103, "\\u{a}"},
    {0x0104, "\\sheetec{129}"},
    {0x0105, "\\sheetec{161}"},
    {0x0106, "\\'C"},
    {0x0107, "\\'c"},
    {0x0108, "\\^C"},
    {0x0109, "\\^c"},
    {0x010a, "\\.C"},
    {0x010b, "\\.c"},
    {0x010c, "\\v{C}"},
    {0x010d, "\\v{c}"},
    {0x010e, "\\v{D}"},
    {0x010f, "\\v{d}"},
    {0x0110, "\\sheetas{0110}{\\sheetec{208}}"},
    {0x0111, "\\sheetec{158}"},
    {0x0112, "\\=E"},
    {0x0113, "\\=e"},
    {0x0114, "\\u{E}"},
    {0x0115, "\\u{e}"},
    {0x0116, "\\.E"},
    {0x0117, "\\.e"},
    {0x0118, "\\sheetec{134}"},
    {0x0119, "\\sheetec{166}"},
    {0x011a, "\\v{E}"},
    {0x011b, "\\v{e}"},
    {0x011c, "\\^G"},
    {0x011d, "\\^g"},
    {0x011e, "\\u{G}"},
    {0x011f, "\\u{g}"},
    {0x0120, "\\.G"},
    {0x0121, "\\.g"},
    {0x0122, "\\c{G}"},
    {0x0123, "\\c{g}"},
    {0x0124, "\\^H"},
    {0x0125, "\\^h"},
    {0x0128, "\\~I"},
    {0x0129, "\\~\\i{}"},
    {0x012a, "\\=I"},
    {0x012b, "\\=\\i{}"},
    {0x012c, "\\u{I}"},
    {0x012d, "\\u{\\i}"},
    {0x012e, "\\sheetas{012E}{\\sheetogonek{I}}"},
    {0x012f, "\\sheetas{012F}{\\sheetogonek{i}}"},
    {0x0130, "\\.I"},
    {0x0131, "\\i{}"},
    {0x0132, "\\sheetec{156}"},
    {0x0133, "\\sheetec{188}"},
    {0x0134, "\\^J"},
    {0x0135, "\\^\\j{}"},
    {0x0136, "\\c{K}"},
    {0x0137, "\\c{k}"},
    {0x0139, "\\'L"},
    {0x013a, "\\'l"},
    {0x013b, "\\c{L}"},
    {0x013c, "\\c{l}"},
    {0x013d, "\\v{L}"},
    {0x013e, "\\v{l}"},
    {0x0141, "\\L{}"},
    {0x0142, "\\l{}"},
    {0x0143, "\\'N"},
    {0x0144, "\\'n"},
    {0x0145, "\\c{N}"},
    {0x0146, "\\c{n}"},
    {0x0147, "\\v{N}"},
    {0x0148, "\\v{n}"},
    {0x014a, "\\sheetec{141}"},
    {0x014b, "\\sheetec{173}"},
    {0x014c, "\\=O"},
    {0x014d, "\\=o"},
    {0x014e, "\\u{O}"},
    {0x014f, "\\u{o}"},
    {0x0150, "\\H{O}"},
    {0x0151, "\\H{o}"},
    {0x0152, "\\OE{}"},
    {0x0153, "\\oe{}"},
    {0x0154, "\\'R"},
    {0x0155, "\\'r"},
    {0x0156, "\\c{R}"},
    {0x0157, "\\c{r}"},
    {0x0158, "\\v{R}"},
    {0x0159, "\\v{r}"},
    {0x015a, "\\'S"},
    {0x015b, "\\'s"},
    {0x015c, "\\^S"},
    {0x015d, "\\^s"},
    {0x015e, "\\c{S}"},
    {0x015f, "\\c{s}"},
    {0x0160, "\\v{S}"},
    {0x0161, "\\v{s}"},
    {0x0162, "\\c{T}"},
    {0x0163, "\\c{t}"},
    {0x0164, "\\v{T}"},
    {0x0165, "\\v{t}"},
    {0x0168, "\\~U"},
    {0x0169, "\\~u"},
    {0x016a, "\\=U"},
    {0x016b, "\\=u"},
    {0x016c, "\\u{U}"},
    {0x016d, "\\u{u}"},
    {0x016e, "\\r{U}"},
    {0x016f, "\\r{u}"},
    {0x0170, "\\H{U}"},
    {0x0171, "\\H{u}"},
    {0x0172, "\\sheetas{0172}{\\sheetogonek{U}}"},
    {0x0173, "\\sheetas{0173}{\\sheetogonek{u}}"},
    {0x0174, "\\^W"},
    {0x0175, "\\^w"},
    {0x0176, "\\^Y"},
    {0x0177, "\\^y"},
    {0x0178, "\\\"Y"},
    {0x0179, "\\'Z"},
    {0x017a, "\\'z"},
    {0x017b, "\\.Z"},
    {0x017c, "\\.z"},
    {0x017d, "\\v{Z}"},
    {0x017e, "\\v{z}"},
    {0x0386, "\\sheetas{0386}{\\sheetgreek{39}\\sheetgreek{65}}"},
    {0x0388, "\\sheetas{0388}{\\sheetgreek{39}\\sheetgreek{69}}"},
    {0x0389, "\\sheetas{0389}{\\sheetgreek{39}\\sheetgreek{72}}"},
    {0x038a, "\\sheetas{038A}{\\sheetgreek{39}\\sheetgreek{73}}"},
    {0x038c, "\\sheetas{038C}{\\sheetgreek{39}\\sheetgreek{79}}"},
    {0x038e, "\\sheetas{038E}{\\sheetgreek{39}\\sheetgreek{85}}"},
    {0x038f, "\\sheetas{038F}{\\sheetgreek{39}\\sheetgreek{87}}"},
    {0x0390, "\\sheetgreek{242}"},
    {0x0391, "\\sheetgreek{65}"},
    {0x0392, "\\sheetgreek{66}"},
    {0x0393, "\\sheetgreek{71}"},
    {0x0394, "\\sheetgreek{68}"},
    {0x0395, "\\sheetgreek{69}"},
    {0x0396, "\\sheetgreek{90}"},
    {0x0397, "\\sheetgreek{72}"},
    {0x0398, "\\sheetgreek{74}"},
    {0x0399, "\\sheetgreek{73}"},
    {0x039a, "\\sheetgreek{75}"},
    {0x039b, "\\sheetgreek{76}"},
    {0x039c, "\\sheetgreek{77}"},
    {0x039d, "\\sheetgreek{78}"},
    {0x039e, "\\sheetgreek{88}"},
    {0x039f, "\\sheetgreek{79}"},
    {0x03a0, "\\sheetgreek{80}"},
    {0x03a1, "\\sheetgreek{82}"},
    {0x03a3, "\\sheetgreek{83}"},
    {0x03a4, "\\sheetgreek{84}"},
    {0x03a5, "\\sheetgreek{85}"},
    {0x03a6, "\\sheetgreek{70}"},
    {0x03a7, "\\sheetgreek{81}"},
    {0x03a8, "\\sheetgreek{89}"},
    {0x03a9, "\\sheettc{87}"},
    {0x03ac, "\\sheetgreek{136}"},
    {0x03ad, "\\sheetgreek{232}"},
    {0x03ae, "\\sheetgreek{160}"},
    {0x03af, "\\sheetgreek{208}"},
    {0x03b0, "\\sheetgreek{246}"},
    {0x03b1, "\\sheetgreek{97}"},
    {0x03b2, "\\sheetgreek{98}"},
    {0x03b3, "\\sheetgreek{103}"},
    {0x03b4, "\\sheetgreek{100}"},
    {0x03b5, "\\sheetgreek{101}"},
    {0x03b6, "\\sheetgreek{122}"},
    {0x03b7, "\\sheetgreek{104}"},
    {0x03b8, "\\sheetgreek{106}"},
    {0x03b9, "\\sheetgreek{105}"},
    {0x03ba, "\\sheetgreek{107}"},
    {0x03bb, "\\sheetgreek{108}"},
    {0x03bc, "\\sheetgreek{109}"},
    {0x03bd, "\\sheetgreek{110}"},
    {0x03be, "\\sheetgreek{120}"},
    {0x03bf, "\\sheetgreek{111}"},
    {0x03c0, "\\sheetgreek{112}"},
    {0x03c1, "\\sheetgreek{114}"},
    {0x03c2, "\\sheetgreek{99}"},
    {0x03c3, "\\sheetgreek{115}"},
    {0x03c4, "\\sheetgreek{116}"},
    {0x03c5, "\\sheetgreek{117}"},
    {0x03c6, "\\sheetgreek{102}"},
    {0x03c7, "\\sheetgreek{113}"},
    {0x03c8, "\\sheetgreek{121}"},
    {0x03c9, "\\sheetgreek{119}"},
    {0x03ca, "\\sheetgreek{240}"},
    {0x03cb, "\\sheetgreek{15}"},
    {0x03cc, "\\sheetgreek{236}"},
    {0x03cd, "\\sheetgreek{212}"},
    {0x03ce, "\\sheetas{03CE}{\\sheetgreek{184}}"},
    {0x0401, "\\sheetcyr{62}"},
    {0x0410, "\\sheetcyr{97}"},
    {0x0411, "\\sheetcyr{98}"},
    {0x0412, "\\sheetcyr{119}"},
    {0x0413, "\\sheetcyr{103}"},
    {0x0414, "\\sheetcyr{100}"},
    {0x0415, "\\sheetcyr{101}"},
    {0x0416, "\\sheetcyr{118}"},
    {0x0417, "\\sheetcyr{122}"},
    {0x0418, "\\sheetcyr{105}"},
    {0x0419, "\\sheetcyr{106}"},
    {0x041a, "\\sheetcyr{107}"},
    {0x041b, "\\sheetcyr{108}"},
    {0x041c, "\\sheetcyr{109}"},
    {0x041d, "\\sheetcyr{110}"},
    {0x041e, "\\sheetcyr{111}"},
    {0x041f, "\\sheetcyr{112}"},
    {0x0420, "\\sheetcyr{114}"},
    {0x0421, "\\sheetcyr{115}"},
    {0x0422, "\\sheetcyr{116}"},
    {0x0423, "\\sheetcyr{117}"},
    {0x0424, "\\sheetcyr{102}"},
    {0x0425, "\\sheetcyr{104}"},
    {0x0426, "\\sheetcyr{99}"},
    {0x0427, "\\sheetcyr{126}"},
    {0x0428, "\\sheetcyr{123}"},
    {0x0429, "\\sheetcyr{125}"},
    {0x042a, "\\sheetcyr{127}"},
    {0x042b, "\\sheetcyr{121}"},
    {0x042c, "\\sheetcyr{120}"},
    {0x042d, "\\sheetcyr{124}"},
    {0x042e, "\\sheetcyr{96}"},
    {0x042f, "\\sheetcyr{113}"},
    {0x0430, "\\sheetcyr{65}"},
    {0x0431, "\\sheetcyr{66}"},
    {0x0432, "\\sheetcyr{87}"},
    {0x0433, "\\sheetcyr{71}"},
    {0x0434, "\\sheetcyr{68}"},
    {0x0435, "\\sheetcyr{69}"},
    {0x0436, "\\sheetcyr{86}"},
    {0x0437, "\\sheetcyr{90}"},
    {0x0438, "\\sheetcyr{73}"},
    {0x0439, "\\sheetcyr{74}"},
    {0x043a, "\\sheetcyr{75}"},
    {0x043b, "\\sheetcyr{76}"},
    {0x043c, "\\sheetcyr{77}"},
    {0x043d, "\\sheetcyr{78}"},
    {0x043e, "\\sheetcyr{79}"},
    {0x043f, "\\sheetcyr{80}"},
    {0x0440, "\\sheetcyr{82}"},
    {0x0441, "\\sheetcyr{83}"},
    {0x0442, "\\sheetcyr{84}"},
    {0x0443, "\\sheetcyr{85}"},
    {0x0444, "\\sheetcyr{70}"},
    {0x0445, "\\sheetcyr{72}"},
    {0x0446, "\\sheetcyr{67}"},
    {0x0447, "\\sheetcyr{94}"},
    {0x0448, "\\sheetcyr{91}"},
    {0x0449, "\\sheetcyr{93}"},
    {0x044a, "\\sheetcyr{95}"},
    {0x044b, "\\sheetcyr{89}"},
    {0x044c, "\\sheetcyr{88}"},
    {0x044d, "\\sheetas{044D}{\\sheetcyr{92}}"},
    {0x044e, "\\sheetcyr{64}"},
    {0x044f, "\\sheetcyr{81}"},
    {0x0451, "\\sheetcyr{60}"},
    {0x2010, "-{}"},
    {0x2011, "-{}"},
    {0x2013, "--{}"},
    {0x2014, "---{}"},
    {0x2018, "`{}"},
    {0x2019, "'{}"},
    {0x201a, "\\sheetec{13}"},
    {0x201c, "``{}"},
    {0x201d, "''{}"},
    {0x201e, "\\sheetec{18}"},
    {0x2020, "\\dag{}"},
    {0x2021, "\\ddag{}"},
    {0x2022, "$\\bullet$"},
    {0x2026, "\\sheetdots{}"},
    {0x2032, "$'$"},
    {0x2039, "\\sheetec{14}"},
    {0x203a, "\\sheetec{15}"},
    {0x20ac, "\\sheettc{191}"},
    {0x2116, "\\sheettc{155}"},
    {0x2191, "$\\uparrow$"},
    {0x2192, "$\\rightarrow$"},
    {0x21c6, "\\sheetams{28}"},
    {0x2206, "\\sheetas{2206}{$\\Delta$}"},
    {0x2212, "$-$"},
    {0x2213, "$\\mp$"},
    {0x221e, "$\\infty$"},
    {0x2295, "$\\oplus$"},
    {0x25a1, "\\sheetams{3}"},
    {0x25b3, "$\\triangle$"},
    {0x2654, "\\sheetfig{K}"},
    {0x2655, "\\sheetfig{Q}"},
    {0x2656, "\\sheetfig{R}"},
    {0x2657, "\\sheetfig{B}"},
    {0x2658, "\\sheetfig{N}"},
    {0x2659, "\\sheetfig{p}"},
    {0x265a, "\\sheetfig{K}"},
    {0x265b, "\\sheetfig{Q}"},
    {0x265c, "\\sheetfig{R}"},
    {0x265d, "\\sheetfig{B}"},
    {0x265e, "\\sheetfig{N}"},
    {0x265f, "\\sheetfig{p}"},
    {0x2a71, "\\sheetas{2A71}{\\sheetstack{=}{+}}"},
    {0x2a72, "\\sheetas{2A72}{\\sheetstack{+}{=}}"},
};
// form_of searches by halves and would miss entries in a table out of order, so a misplaced one
// stops the build. Two entries with the same code would pass, and the search would then find the
// first.
static_assert(std::is_sorted(std::begin(unicode_forms), std::end(unicode_forms),
                             [](const unicode_form& a, const unicode_form& b) { return a.code < b.code; }));

// Stands for invalid UTF-8 and for characters that are not in the table. Control bytes have the
// same text in ascii_forms, written out there, so a change here needs one there.
constexpr std::string_view replacement = "\\sheetbad{}";

std::string_view form_of(char32_t code) {
    const auto* end = std::end(unicode_forms);
    const auto* at = std::lower_bound(std::begin(unicode_forms), end, code,
                                      [](const unicode_form& f, char32_t c) { return f.code < c; });
    return at != end && at->code == code ? at->form : replacement;
}

// A word may break after any character past this many.
constexpr int unbroken_word = 20;

}  // namespace

// Reads one character at p, which must not be end. A valid one gives its code and its length: c3
// a9 is (3 << 6) | 0x29, that is 0xe9, with length 2. An invalid one gives code 0 and the length
// of the bytes to skip, at least 1, so a caller that steps by the length moves on. ASCII bytes
// also come back as {0, 1}; the caller has to handle them before.
decoded decode_utf8(const unsigned char* p, const unsigned char* end) {
    const unsigned char lead = *p;
    int more;
    unsigned char low = 0x80, high = 0xbf;  // the second byte's range
    char32_t code;
    // The leads c0 and c1 are left out because they could only spell codes below 0x80, which have
    // a one-byte form.
    if (lead >= 0xc2 && lead <= 0xdf) {
        more = 1, code = lead & 0x1f;
    } else if (lead >= 0xe0 && lead <= 0xef) {
        more = 2, code = lead & 0x0f;
        // A smaller second byte would spell a code below 0x800, which fits in two bytes.
        if (lead == 0xe0) low = 0xa0;
        // A larger second byte would spell a surrogate, U+D800 to U+DFFF, which is no character.
        // So ed a0 80 is refused at its lead, and the two bytes left are then refused one by one:
        // three marks.
        if (lead == 0xed) high = 0x9f;
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        more = 3, code = lead & 0x07;
        // A smaller second byte would spell a code below 0x10000, which fits in three bytes.
        if (lead == 0xf0) low = 0x90;
        // A larger second byte would go past U+10FFFF, the last code point.
        if (lead == 0xf4) high = 0x8f;
    } else {
        // A continuation byte without a lead, or a byte that starts no sequence, is skipped alone.
        return {0, 1};
    }
    std::size_t length = 1;
    // The step sets the range back to that of a plain continuation byte, so the narrowed limits
    // hold for the second byte only.
    for (int i = 0; i < more; ++i, low = 0x80, high = 0xbf) {
        // The end is tested before the byte is read. The length returned leaves out the byte that
        // did not fit, so that it is read afresh: e2 82 x gives one mark and then the x.
        if (p + length == end || p[length] < low || p[length] > high) return {0, length};
        code = (code << 6) | (p[length] & 0x3f);
        ++length;
    }
    return {code, length};
}

namespace {

// Whether a quote after the byte `before` opens: after a blank, at the
// start, after an opening bracket or a dash; after anything else (a letter:
// an apostrophe) it closes. A quote after a quote opens as that one did:
// the byte before it stands for a written quote as `(` (opening) or `a`.
bool quote_opens(unsigned char before) {
    // The start of a text is not visible here; it counts as opening because the caller passes a
    // blank as the byte before.
    return is_text_blank(before) || before == '\n' || before == '(' || before == '[' || before == '{' ||
           before == '<' || before == '-';
}

// The one loop of both entry points: `before` is the byte before the text
// in prose (and none, 0, outside it); returns the last one.
unsigned char write_safe(io::output_buffer& out, std::string_view text, bool prose, unsigned char before) {
    // As unsigned bytes, those from 0x80 up compare as large values and not as negative ones,
    // which plain char may give.
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const unsigned char* const end = p + text.size();
    // Characters and not bytes: a UTF-8 sequence, or an invalid one, counts once. The count starts
    // again with each call.
    int word = 0;  // characters since the last blank
    while (p != end) {
        const unsigned char c = *p;
        if (is_text_blank(c)) {
            while (p != end && is_text_blank(*p)) ++p;
            out.put(' ');
            word = 0;
            // A tab or another blank is remembered as the space that was written for it.
            before = ' ';
            continue;
        }
        // The break goes before the character, so a word of exactly 20 characters has none and the
        // first comes between the 20th and the 21st.
        if (++word > unbroken_word) out.write("\\sheetbreak{}");
        if (c < 0x80) {
            std::string_view form = ascii_forms[c];
            if (prose && (c == '"' || c == '\'')) {
                // The typographic quote of the table.
                const bool opens = quote_opens(before);
                // The quotes come from unicode_forms by their code points, so ASCII quotes in
                // prose and typographic ones in the input print alike. Those four entries must
                // stay in the table, or quotes would turn into the mark.
                form = form_of(c == '"' ? (opens ? 0x201c : 0x201d) : (opens ? 0x2018 : 0x2019));
                // Stored in place of the quote itself so that nested quotes follow each other. In
                // ["'c'"] the bracket makes the double quote open, its ( makes the single one
                // open, the c makes the next one close, and its a makes the last one close too.
                before = opens ? '(' : 'a';
            } else {
                // Kept outside prose as well, where nothing reads it.
                before = c;
            }
            if (form.empty()) {
                out.put(c);
            } else {
                out.write(form.data(), form.size());
            }
            ++p;
            continue;
        }
        const decoded d = decode_utf8(p, end);
        // The lead is at least 0x80 here, so a code of 0 can only mean an invalid sequence and
        // never a zero byte.
        const std::string_view form = d.code == 0 ? replacement : form_of(d.code);
        out.write(form.data(), form.size());
        // The lead byte stands for the whole character. It matches none of the opening bytes that
        // quote_opens lists, so the apostrophe of a word such as café's closes.
        before = c;
        p += d.length;
    }
    // An empty text gives back the value passed in, so an empty piece between two others does not
    // change their quotes.
    return before;
}

}  // namespace

// With prose false the byte before is not used, so 0 is passed and the result is dropped.
void write_text(io::output_buffer& out, std::string_view text) { write_safe(out, text, false, 0); }

// The result is to be passed as `before` with the piece that follows. When Bishop and 's come as
// two pieces, the first call returns p and the quote closes as an apostrophe; with a space passed
// instead it would open.
unsigned char write_prose(io::output_buffer& out, std::string_view text, unsigned char before) {
    return write_safe(out, text, true, before);
}

}  // namespace tex
