// pgn2tex over arbitrary bytes: never a crash; the same bytes in pieces of
// any size give the same result; status 0 or 1, and a line of the right
// form on standard error for each fault; and no input's text reaches the
// document as TeX: every control word in the document is one the program
// or the safe forms of outside text write, the braces balance, and no '%',
// '&' or bare '#' stands in it. (That every such document compiles is
// checked on the fuzzer's corpus, by tests/pgn2tex/check-corpus.)
//
// Beside it, the reader's two modes agree on where games begin and what
// they hold: the events of a reader with annotations, without the comments,
// NAGs and the moves inside variations, are those of the plain reader.
//
// The first byte of a fuzz input is not data: it chooses the size of the
// pieces the input is handed over in, and the options.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "pgn2pos/pgn_reader.h"
#include "pgn2tex/pgn2tex.h"
#include "tests/support/run_filter.h"

namespace {

using testing_support::chunked_input;
using testing_support::filter_result;
using testing_support::run_filter;

[[noreturn]] void fail(const char* what, const std::string& detail) {
    std::fprintf(stderr, "property failed: %s %s\n", what, detail.c_str());
    std::abort();
}

pgn2tex::options current;
int run_current(io::byte_source in, io::byte_sink out, io::byte_sink err) {
    return pgn2tex::run(in, out, err, current);
}

// The control words that may stand in a document: pgn2tex's own, and those
// of the safe forms (tex/safe_text.cpp).
constexpr std::string_view known_words[] = {"begin",
                                            "documentclass",
                                            "end",
                                            "usepackage",
                                            "pgnafter",
                                            "pgnannotator",
                                            "pgnarrowR",
                                            "pgnarrowG",
                                            "pgnarrowY",
                                            "pgnarrowB",
                                            "pgnblack",
                                            "pgnclock",
                                            "pgndiagram",
                                            "pgneditorial",
                                            "pgnendscore",
                                            "pgnfig",
                                            "pgnhalf",
                                            "pgninfo",
                                            "pgnmain",
                                            "pgnnewpage",
                                            "pgnnextgame",
                                            "pgnnovelty",
                                            "pgnnull",
                                            "pgnopening",
                                            "pgnplayers",
                                            "pgnresult",
                                            "pgnround",
                                            "pgnscore",
                                            "pgnsquareR",
                                            "pgnsquareG",
                                            "pgnsquareY",
                                            "pgnsquareB",
                                            "pgnstartcaption",
                                            "pgnsym",
                                            "pgntoodeep",
                                            "AA",
                                            "AE",
                                            "H",
                                            "L",
                                            "O",
                                            "OE",
                                            "P",
                                            "S",
                                            "aa",
                                            "ae",
                                            "bullet",
                                            "c",
                                            "cdot",
                                            "char",
                                            "circ",
                                            "dag",
                                            "ddag",
                                            "div",
                                            "i",
                                            "infty",
                                            "it",
                                            "j",
                                            "l",
                                            "mu",
                                            "neg",
                                            "o",
                                            "oe",
                                            "pm",
                                            "r",
                                            "Delta",
                                            "mp",
                                            "oplus",
                                            "rightarrow",
                                            "triangle",
                                            "uparrow",
                                            "sheetams",
                                            "sheetas",
                                            "sheetascii",
                                            "sheetcyr",
                                            "sheetec",
                                            "sheetgreek",
                                            "sheetogonek",
                                            "sheetstack",
                                            "sheettc",
                                            "sheetbad",
                                            "sheetbreak",
                                            "sheetdots",
                                            "sheetfig",
                                            "ss",
                                            "times",
                                            "u",
                                            "v"};

bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// "" when `doc` holds only known control words, balanced braces and no
// '%', '&' or bare '#'; else what is wrong.
std::string check_document(std::string_view doc) {
    long depth = 0;
    for (std::size_t i = 0; i < doc.size(); ++i) {
        const char c = doc[i];
        if (c == '\\') {
            std::size_t j = i + 1;
            while (j < doc.size() && is_letter(doc[j])) ++j;
            if (j == i + 1) {  // a control symbol
                if (j < doc.size() && std::string_view("\\,#$-{}'.=^`~\"").find(doc[j]) == std::string_view::npos) {
                    return "control symbol \\" + std::string(1, doc[j]);
                }
                i = j;
                continue;
            }
            const std::string_view word = doc.substr(i + 1, j - i - 1);
            bool known = false;
            for (std::string_view k : known_words) known = known || k == word;
            if (!known) return "control word \\" + std::string(word);
            i = j - 1;
        } else if (c == '{') {
            ++depth;
        } else if (c == '}') {
            if (--depth < 0) return "a '}' closes nothing";
        } else if (c == '%' || c == '&' || c == '#') {
            return std::string("a bare '") + c + "'";
        }
    }
    return depth == 0 ? "" : "braces left open";
}

struct memory {
    std::string_view bytes;
};
std::ptrdiff_t read_memory(void* context, unsigned char* buffer, std::size_t capacity) {
    auto* m = static_cast<memory*>(context);
    const std::size_t n = m->bytes.size() < capacity ? m->bytes.size() : capacity;
    for (std::size_t i = 0; i < n; ++i) buffer[i] = static_cast<unsigned char>(m->bytes[i]);
    m->bytes.remove_prefix(n);
    return static_cast<std::ptrdiff_t>(n);
}

// The events of a reader over `input`, one line each; with annotations,
// those the plain reader gives too.
std::string events(std::string_view input, bool annotations) {
    memory m{input};
    auto* reader = new pgn2pos::pgn_reader({read_memory, &m}, {}, annotations);
    std::string out;
    std::uint64_t depth = 0;
    for (;;) {
        const pgn2pos::event e = reader->next();
        using pgn2pos::event_kind;
        if (e.kind == event_kind::variation_start) ++depth;
        if (e.kind == event_kind::variation_end) --depth;
        if (e.kind == event_kind::variation_left_open || e.kind == event_kind::comment_left_open) depth = 0;
        const bool annotation = e.kind == event_kind::comment || e.kind == event_kind::nag ||
                                e.kind == event_kind::variation_start || e.kind == event_kind::variation_end ||
                                e.kind == event_kind::variation_too_deep;
        if (!annotation && !(depth > 0 && e.kind == event_kind::move)) {
            out += std::to_string(static_cast<int>(e.kind)) + " " + std::to_string(e.line) + " " + std::string(e.name) +
                   "=" + std::string(e.text) + "\n";
        }
        if (e.kind == event_kind::end_of_input) break;
    }
    delete reader;
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::size_t piece = data[0] % 16 + 1;
    const std::string_view input(reinterpret_cast<const char*>(data + 1), size - 1);
    current = pgn2tex::options{};
    current.letters = (data[0] & 0x10) != 0;
    current.clocks = (data[0] & 0x20) != 0;
    if ((data[0] & 0x40) != 0) pgn2tex::read_diagrams("start,every=2,3...,last,marked", current.diagrams);

    const filter_result r = run_filter(run_current, chunked_input{input, piece});
    if (run_filter(run_current, chunked_input{input}) != r) fail("whole blocks differ from pieces", "");
    if (r.status != 0 && r.status != 1) fail("exit status", std::to_string(r.status));
    if (const std::string what = check_document(r.out); !what.empty()) fail("document:", what);
    std::string_view err = r.err;
    while (!err.empty()) {
        const std::string_view line = err.substr(0, err.find('\n') + 1);
        if (!line.starts_with("pgn2tex: game ") || !line.ends_with("\n")) fail("standard error:", std::string(line));
        err.remove_prefix(line.size());
    }
    if ((r.status == 1) != !r.err.empty()) fail("status 1 without its lines, or lines without it", "");

    if (events(input, false) != events(input, true)) fail("the reader's modes differ", "");
    return 0;
}
