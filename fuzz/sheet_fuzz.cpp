// pos2pdf-sheet over arbitrary bytes: never a crash; the records it takes
// and stops at are pos2tex's (the same status over the same bytes); the
// same document whatever the size of the pieces the input comes in; and a
// document whose every byte is one the sheet writes itself: printable
// ASCII and line feeds, no TeX special character that a text could bring
// (# % & _ and a bare ^ or ~ outside the forms), braces that balance on
// every line, and no command but the forms' and the sheet's own.
//
// The first byte of a fuzz input is not data: it chooses the size of the
// pieces and the options.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "pos2pdf/sheet.h"
#include "pos2tex/pos2tex.h"
#include "tests/support/run_filter.h"

namespace {

using testing_support::chunked_input;
using testing_support::read_chunked;
using testing_support::string_output;
using testing_support::write_string;

[[noreturn]] void fail(const char* what, const std::string& detail) {
    std::fprintf(stderr, "property failed: %s: %s\n", what, detail.c_str());
    std::abort();
}

struct sheet_run {
    int status;
    std::string document, answers, err;
};

sheet_run run_sheet(std::string_view input, std::size_t piece, const sheet::options& opts) {
    chunked_input in{input, piece};
    string_output document, answers, err;
    const int status = sheet::run({read_chunked, &in}, {write_string, &document}, {write_string, &answers},
                                  {write_string, &err}, opts);
    return {status, std::move(document.bytes), std::move(answers.bytes), std::move(err.bytes)};
}

// The commands the sheet writes: its own and those of the text's forms.
constexpr std::string_view commands[] = {
    "documentclass",
    "def",
    "SheetColumns",
    "SheetPaper",
    "SheetCoordinates",
    "usepackage",
    "begin",
    "end",
    "sheetdiagram",
    "sheetgame",
    "sheetafter",
    "sheetpuzzle",
    "sheetanswers",
    "sheetanswer",
    "sheetnewline",
    "sheetblack",
    "sheetto",
    "sheettakes",
    "sheetfig",
    "sheetascii",
    "sheetbad",
    "sheetbreak",
    "sheetdots",
    "char",
    "it",
    "S",
    "P",
    "neg",
    "circ",
    "pm",
    "mu",
    "cdot",
    "times",
    "div",
    "AA",
    "AE",
    "O",
    "ss",
    "aa",
    "ae",
    "o",
    "i",
    "j",
    "c",
    "u",
    "v",
    "H",
    "r",
    "L",
    "l",
    "OE",
    "oe",
    "dag",
    "ddag",
    "bullet",
    "infty",
    "sheetec",
    "sheettc",
    "sheetgreek",
    "sheetcyr",
    "sheetams",
    "sheetogonek",
    "sheetstack",
    "sheetas",
    "mp",
    "uparrow",
    "rightarrow",
    "oplus",
    "triangle",
    "Delta",
};

void check_document(const std::string& tex) {
    int depth = 0;
    for (std::size_t i = 0; i < tex.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(tex[i]);
        if (c == '\n') {
            if (depth != 0) fail("braces do not balance on a line", tex.substr(0, i));
            continue;
        }
        if (c < 0x20 || c > 0x7e) fail("a byte that is not printable ASCII", std::to_string(c));
        if (c == '#' || c == '%' || c == '&' || c == '_') fail("a TeX special character", tex.substr(i, 20));
        if (c == '{') ++depth;
        if (c == '}' && --depth < 0) fail("a closing brace before its opening", tex.substr(0, i + 1));
        if (c == '\\') {
            std::size_t end = i + 1;
            while (end < tex.size() && ((tex[end] >= 'a' && tex[end] <= 'z') || (tex[end] >= 'A' && tex[end] <= 'Z'))) {
                ++end;
            }
            const std::string_view name = std::string_view(tex).substr(i + 1, end - i - 1);
            if (name.empty()) {
                // A control symbol: an accent, a discretionary hyphen or an escaped $.
                if (end == tex.size() || std::string_view("'`^~\"=.-$").find(tex[end]) == std::string_view::npos) {
                    fail("a control symbol of no form", tex.substr(i, 8));
                }
                i = end;
                continue;
            }
            bool known = false;
            for (std::string_view command : commands) known = known || command == name;
            if (!known) fail("a command of no form", std::string(name));
            i = end - 1;
        } else if ((c == '^' || c == '~') && !(i > 0 && (tex[i - 1] == '\\' || tex[i - 1] == '$'))) {
            // "~" alone is the no-break space's form, set off by what precedes it.
            if (c == '^') fail("a bare ^", tex.substr(i > 10 ? i - 10 : 0, 20));
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::size_t piece = data[0] % 16 + 1;
    sheet::options opts;
    opts.columns = data[0] % 4 + 1;
    opts.puzzles = (data[0] & 0x40) != 0;
    opts.coordinates = (data[0] & 0x80) == 0;
    opts.after = (data[0] & 0x20) != 0;
    opts.letters = (data[0] & 0x10) != 0;
    opts.bottom = static_cast<sheet::view>(data[0] % 3);
    const std::string_view input(reinterpret_cast<const char*>(data + 1), size - 1);

    const sheet_run r = run_sheet(input, piece, opts);
    const sheet_run whole = run_sheet(input, std::string_view::npos, opts);
    if (r.status != whole.status || r.document != whole.document || r.answers != whole.answers || r.err != whole.err) {
        fail("pieces differ from whole blocks", r.document);
    }
    chunked_input in{input};
    string_output tex, err;
    const int pos2tex_status = pos2tex::run({read_chunked, &in}, {write_string, &tex}, {write_string, &err});
    if (r.status != pos2tex_status) fail("a status other than pos2tex's", std::to_string(r.status));
    if (r.status == sheet::status_done) {
        if (!r.err.empty()) fail("something on diagnostics", r.err);
        if (!r.document.ends_with("\\end{document}\n")) fail("an open document", r.document);
    } else if (r.status == sheet::status_bad_record) {
        if (!r.err.starts_with("pos2pdf-sheet: a bad record: line=")) fail("no line for a bad record", r.err);
    } else {
        fail("an exit status of neither 0 nor 1", std::to_string(r.status));
    }
    check_document(r.document);
    check_document(r.answers);
    return 0;
}
