// pos2tex over arbitrary bytes: never a crash, always the model's output,
// and a document of the right shape.
//
// The output is read back as a sequence of complete diagrams followed by the
// closing line (status 0) or by one message (status 1). Each diagram's piece
// lists must name each square once, kings first and pawns last, each kind in
// board order; the message must carry the right record number.
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/harness.h"
#include "pos2tex/pos2tex.h"

namespace {

using fuzzing::check;
using fuzzing::result;

constexpr std::string_view head = "\\documentstyle[twocolumn,chess,a4]{article}\n\\begin{document}\n";
constexpr std::string_view tail = "\\end{document}\n";
constexpr std::string_view begin_position = "\\begin{position}\n";

bool take(std::string_view text, std::size_t& at, std::string_view what) {
    if (text.substr(at, what.size()) != what) return false;
    at += what.size();
    return true;
}

struct list_reading {
    bool taken_squares[64] = {};
    int entries = 0;
};

// One side's entries up to the ")" that closes the list, or up to a "line="
// at the start or after a comma (White's count differs: cut short). Returns
// false if malformed.
bool take_list(std::string_view text, std::size_t& at, list_reading& seen, bool& cut_short) {
    static constexpr std::string_view letters = "KQRBN ";
    int last_kind = 0, last_index = -1;
    cut_short = false;
    for (int written = 0;; ++written) {
        if (text.substr(at, 1) == ")") return true;  // the caller takes it
        if (written > 0 && !take(text, at, ",")) return false;
        if (text.substr(at, 5) == "line=") {
            cut_short = true;
            return true;
        }
        if (at + 3 > text.size()) return false;
        const std::size_t kind = letters.find(text[at]);
        const char file = text[at + 1], rank = text[at + 2];
        if (kind == std::string_view::npos || file < 'a' || file > 'h' || rank < '1' || rank > '8') return false;
        const int index = (file - 'a') + 8 * ('8' - rank);
        const int k = static_cast<int>(kind) + 1;
        if (k < last_kind || (k == last_kind && index <= last_index)) return false;
        if (seen.taken_squares[index]) return false;
        seen.taken_squares[index] = true;
        last_kind = k;
        last_index = index;
        ++seen.entries;
        at += 3;
    }
}

// "line=N n=X m=Y\n" with Y the entries written and X above it.
bool is_count_message(std::string_view text, std::size_t at, long long record, int entries) {
    if (!fuzzing::take_line_number(text, at, record) || !take(text, at, " n=")) return false;
    std::size_t digits = 0;
    long long n = 0;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9' && digits < 3) {
        n = n * 10 + (text[at++] - '0');
        ++digits;
    }
    if (digits == 0 || n <= entries || n > 64) return false;
    return text.substr(at) == " m=" + std::to_string(entries) + "\n";
}

bool is_closing_message(std::string_view text, std::size_t at, long long completed) {
    std::size_t after = at;
    if (fuzzing::take_line_number(text, after, completed)) {
        // A byte that is no code and no '/' or blank.
        static constexpr std::string_view codes = "012345678kqrbnpsoKQRBNPSO/ \t\n\v\f\r";
        std::string_view rest = text.substr(after);
        if (rest.size() == 17 && rest.substr(0, 15) == " unknown char: " && rest[16] == '\n' && rest[15] != '\0' &&
            codes.find(rest[15]) == std::string_view::npos)
            return true;
    }
    after = at;
    if (!fuzzing::take_line_number(text, after, completed + 1)) return false;
    const std::string_view rest = text.substr(after);
    return rest == " i != 64\n" || rest == " colour not found" || rest == " move not found";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    result r;
    if (!fuzzing::run_both(pos2tex::run, model::pos2tex, {"pos2tex", tail}, data, size, r)) return 0;
    const std::string_view out = r.out;

    std::size_t at = 0;
    check(take(out, at, head), "no opening lines", r);
    check(out.ends_with(tail) == (r.status == 0), "closed document and status 0 disagree", r);

    long long completed = 0;
    while (take(out, at, begin_position)) {
        list_reading seen;
        bool cut_short = false;
        check(take(out, at, "\\White("), "no White list", r);
        check(take_list(out, at, seen, cut_short), "malformed White list", r);
        if (cut_short) {
            check(r.status == 1, "count message with status 0", r);
            check(is_count_message(out, at, completed + 1, seen.entries), "bad count message", r);
            check(fuzzing::count_of(out, begin_position) == static_cast<std::size_t>(completed + 1),
                  "positions begun differ from records", r);
            check(fuzzing::count_of(out, "\\vfill") == static_cast<std::size_t>(completed),
                  "vfill count differs from completed records", r);
            return 0;
        }
        check(take(out, at, ")\n\\Black("), "no Black list", r);
        check(take_list(out, at, seen, cut_short) && !cut_short, "malformed Black list", r);
        check(take(out, at, ")\n\\end{position}\n\\showboard\n\\ply "), "no ply", r);
        check(at + 4 <= out.size(), "short ply", r);
        at += 4;
        check(take(out, at, "\n\\vfill"), "no vfill", r);
        ++completed;
    }
    check(fuzzing::count_of(out, begin_position) == static_cast<std::size_t>(completed),
          "positions begun differ from completed records", r);
    check(fuzzing::count_of(out, "\\vfill") == static_cast<std::size_t>(completed),
          "vfill count differs from completed records", r);
    if (r.status == 0) {
        check(out.substr(at) == tail, "status 0 but the document does not just close", r);
    } else {
        check(is_closing_message(out, at, completed), "status 1 but no message, or a wrong one", r);
    }
    return 0;
}
