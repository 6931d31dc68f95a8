#!/usr/bin/env bash
# One built program as a real process, against streams that fail and fields
# far larger than its buffers. Each case checks the exit status and the exact
# bytes of standard output and standard error.
#
#   faults.sh PROGRAM_PATH NAME      (NAME is pos2tex or pos2fen)
#
# Needs /usr/bin/time (GNU time) for the peak memory of the child, and
# coreutils' env and timeout; timeout bounds every run, so a hang fails.
set -uo pipefail

program=$1
name=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failures=0

fail() {
    echo "FAIL ($name): $*" >&2
    failures=$((failures + 1))
}

big=$((64 * 1024 * 1024))
zeros() { head -c "$big" /dev/zero | tr '\0' '0'; }

example_line='4k3/4p3/8/8/8/8/4P3/R3K3/ w Pe2e4 comment'
empty_board='8/8/8/8/8/8/8/8/'

# What the program writes for: the example line (example_out), a record of
# 64 empty squares with the move e2e4 (empty_out), the document's opening
# and closing (head_out, tail_out; nothing for pos2fen).
case $name in
pos2tex)
    head_out() { printf '\\documentstyle[twocolumn,chess,a4]{article}\n\\begin{document}\n'; }
    tail_out() { printf '\\end{document}\n'; }
    diagram() { printf '\\begin{position}\n\\White(%s)\n\\Black(%s)\n\\end{position}\n\\showboard\n\\ply %s\n\\vfill' "$@"; }
    example_out() { diagram 'Ke1,Ra1, e2' 'Ke8, e7' e2e4; }
    empty_out() { diagram '' '' e2e4; }
    field_out() { empty_out; }
    ;;
pos2fen)
    head_out() { :; }
    tail_out() { :; }
    example_out() { printf '4k3/4p3/8/8/8/8/4P3/R3K3 w ? -\ne2e4\n'; }
    empty_out() { printf '8/8/8/8/8/8/8/8 w ? -\ne2e4\n'; }
    # The field's characters are copied through, its zeros too.
    field_out() { printf '8/8/8/8/8/8/8/'; zeros; printf '8 w ? -\ne2e4\n'; }
    ;;
*)
    echo "usage: $0 PROGRAM_PATH pos2tex|pos2fen" >&2
    exit 2
    ;;
esac

# check WHAT STATUS WANT_STATUS EXPECTED_OUT_COMMAND EXPECTED_ERR_TEXT
# compares $tmp/out and $tmp/err with what is expected.
check() {
    local what=$1 status=$2 want_status=$3 want_out=$4 want_err=$5
    [ "$status" = "$want_status" ] || fail "$what: exit status $status, expected $want_status"
    if [ "$want_out" != - ]; then
        cmp "$tmp/out" <($want_out) >&2 || fail "$what: standard output differs"
    fi
    cmp "$tmp/err" <(printf '%s' "$want_err") >&2 || fail "$what: standard error differs"
}

example_input() { printf '%s\n' "$example_line"; }
many_records() { for _ in $(seq 20000); do printf '%s\n' "$example_line"; done; }
head_only() { head_out; }
nothing() { :; }

# Standard output is a full disk: one line on standard error, also when
# many blocks would have been written.
timeout 60 "$program" < <(example_input) > /dev/full 2> "$tmp/err"
check "stdout /dev/full" $? 2 - "$name: write error: No space left on device"$'\n'
many_records > "$tmp/many"
timeout 60 "$program" < "$tmp/many" > /dev/full 2> "$tmp/err"
check "stdout /dev/full, many records" $? 2 - "$name: write error: No space left on device"$'\n'

# Standard input is a directory: reading fails at once. pos2tex has written
# its opening lines before it reads anything.
timeout 60 "$program" < "$tmp" > "$tmp/out" 2> "$tmp/err"
check "stdin a directory" $? 2 head_only "$name: read error: Is a directory"$'\n'

# Standard output is a pipe whose reader exits at once, and the input never
# ends: only the failed write can stop the program. With the default
# SIGPIPE it dies of the signal; with SIGPIPE ignored it reports the error.
endless() { yes "$example_line"; }
timeout 60 env --default-signal=PIPE "$program" < <(endless) 2> "$tmp/err" | true
status=${PIPESTATUS[0]}
check "closed pipe, default SIGPIPE" "$status" 141 - ""
timeout 60 env --ignore-signal=PIPE "$program" < <(endless) 2> "$tmp/err" | true
status=${PIPESTATUS[0]}
check "closed pipe, SIGPIPE ignored" "$status" 2 - "$name: write error: Broken pipe"$'\n'

# pos2fen writes a board field's characters as it reads them, so a field
# that never ends must stop at the failed write too. (pos2tex writes nothing
# until a record is complete: for it such an input is just long.)
if [ "$name" = pos2fen ]; then
    endless_field() { yes 0 | tr -d '\n'; }
    timeout 60 "$program" < <(endless_field) > /dev/full 2> "$tmp/err"
    check "endless field into /dev/full" $? 2 - "$name: write error: No space left on device"$'\n'
    timeout 60 env --ignore-signal=PIPE "$program" < <(endless_field) 2> "$tmp/err" | true
    status=${PIPESTATUS[0]}
    check "endless field into a closed pipe, SIGPIPE ignored" "$status" 2 - \
        "$name: write error: Broken pipe"$'\n'
fi

# 64 MiB in one move token, one rest of a line and one board field: the
# right output, followed by the next record read as usual, and no more
# memory than for an empty input.
measure() { # INPUT_COMMAND: sets status and rss, the peak RSS in KiB
    timeout 120 /usr/bin/time -f %M -o "$tmp/rss" "$program" < <("$1") > "$tmp/out" 2> "$tmp/err"
    status=$?
    rss=$(tail -n 1 "$tmp/rss" 2>/dev/null)
}
long_token() { printf '%s w Pe2e4' "$empty_board"; zeros; printf ' comment\n%s\n' "$example_line"; }
long_rest() { printf '%s w Pe2e4 ' "$empty_board"; zeros; printf '\n%s\n' "$example_line"; }
long_field() { printf '8/8/8/8/8/8/8/'; zeros; printf '8/ w Pe2e4\n%s\n' "$example_line"; }
empty_doc() { head_out; tail_out; }
empty_then_example() { head_out; empty_out; example_out; tail_out; }
field_then_example() { head_out; field_out; example_out; tail_out; }

measure nothing
check "empty input" "$status" 0 empty_doc ""
empty_rss=$rss
for input in long_token long_rest long_field; do
    measure $input
    if [ $input = long_field ]; then
        check "64 MiB $input" "$status" 0 field_then_example ""
    else
        check "64 MiB $input" "$status" 0 empty_then_example ""
    fi
    if ! [ "$rss" -le $((empty_rss + 1024)) ] 2>/dev/null; then
        fail "$input: peak RSS ${rss:-?} KiB, ${empty_rss:-?} KiB for an empty input"
    fi
    echo "$name $input: peak RSS $rss KiB, empty input $empty_rss KiB"
done

if [ "$failures" -gt 0 ]; then
    echo "$failures failure(s)" >&2
    exit 1
fi
