// pos2fen over arbitrary bytes: never a crash, always the model's output,
// and two lines of the right shape for every completed record.
//
// The records are counted straight from the input by the format's framing
// alone (eight '/' among the non-blank bytes, a side character, a token,
// the rest of the line). Every line feed in the output comes from a record's
// two lines: board characters, the side character and the token's
// characters are never blanks, and a missing token position is a NUL.
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/harness.h"
#include "pos2fen/pos2fen.h"

namespace {

using fuzzing::check;
using fuzzing::is_blank;
using fuzzing::result;

enum class ending { in_field, no_side, no_move };

struct framing {
    long long completed = 0;
    ending end = ending::in_field;
};

framing frame(std::string_view in) {
    framing f;
    std::size_t i = 0;
    for (;;) {
        int slashes = 0;
        while (i < in.size() && slashes < 8) slashes += in[i++] == '/';
        if (slashes < 8) return f;
        while (i < in.size() && is_blank(in[i])) ++i;
        if (i == in.size()) {
            f.end = ending::no_side;
            return f;
        }
        ++i;
        while (i < in.size() && is_blank(in[i])) ++i;
        if (i == in.size()) {
            f.end = ending::no_move;
            return f;
        }
        while (i < in.size() && !is_blank(in[i])) ++i;
        while (i < in.size() && in[i] != '\n') ++i;
        if (i < in.size()) ++i;
        ++f.completed;
    }
}

// Non-blank characters with exactly `slashes` '/' among them (any count
// up to seven when `slashes` is negative).
bool is_field_text(std::string_view text, int slashes) {
    int seen = 0;
    for (char c : text) {
        if (is_blank(static_cast<unsigned char>(c))) return false;
        seen += c == '/';
    }
    return slashes < 0 ? seen <= 7 : seen == slashes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    result r;
    if (!fuzzing::run_both(pos2fen::run, model::pos2fen, {"pos2fen", ""}, data, size, r)) return 0;
    const std::string_view out = r.out;
    const framing f = frame(std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));

    check(fuzzing::count_of(out, "\n") == static_cast<std::size_t>(2 * f.completed),
          "not two lines per completed record", r);
    check(r.status == (f.end == ending::in_field ? 0 : 1), "status differs from the framing", r);

    std::size_t at = 0;
    for (long long k = 0; k < f.completed; ++k) {
        const std::size_t lf = out.find('\n', at);
        const std::string_view line = out.substr(at, lf - at);
        check(line.size() >= 6 && line.ends_with(" ? -") && line[line.size() - 6] == ' ',
              "position line does not end in side and placeholders", r);
        check(!is_blank(static_cast<unsigned char>(line[line.size() - 5])), "blank side character", r);
        check(is_field_text(line.substr(0, line.size() - 6), 7), "position line not a field of seven '/'", r);
        at = lf + 1;
        const std::size_t lf2 = out.find('\n', at);
        check(lf2 - at == 4, "move line not four characters", r);
        for (std::size_t j = at; j < lf2; ++j) {
            check(out[j] == '\0' || !is_blank(static_cast<unsigned char>(out[j])), "blank in move line", r);
        }
        at = lf2 + 1;
    }

    const std::string_view rest = out.substr(at);
    if (f.end == ending::in_field) {
        check(is_field_text(rest, -1), "end of input: not a partial field", r);
        return 0;
    }
    const std::string message = "line=" + std::to_string(f.completed + 1) +
                                (f.end == ending::no_side ? " colour not found" : " move not found");
    check(rest.ends_with(message), "wrong message", r);
    check(is_field_text(rest.substr(0, rest.size() - message.size()), 7), "message not after a field", r);
    return 0;
}
