// The one choice of instructions beyond SSE2, made at run time: the bulk
// paths of the programs are compiled twice, once for any x86-64 (or other)
// machine and once for the instructions of the processors of the last
// decade (popcnt, tzcnt, blsr, bzhi, three-operand and 32-byte vector
// forms), and a loop picks one when it starts. No build flag asks for more
// than the baseline, so the binaries run on any machine of their
// architecture. MACHINE_NO_AVX2_PATH leaves the second out (the tests build
// the loops so too, to run the baseline on any machine).
#pragma once

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__)) && !defined(MACHINE_NO_AVX2_PATH)

#define MACHINE_HAS_AVX2_PATH 1

// The attributes of a function compiled for those instructions, with
// everything it calls inlined into it so that it is compiled for them too.
#define MACHINE_AVX2_PATH gnu::flatten, gnu::target("popcnt,bmi,bmi2,avx2")

namespace io {

// True when this processor, and the system, run the AVX2 path.
inline bool machine_has_avx2_path() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("popcnt") && __builtin_cpu_supports("bmi") && __builtin_cpu_supports("bmi2") &&
           __builtin_cpu_supports("avx2");
}

}  // namespace io

#endif

namespace io {

// The loop a program runs on this machine: `avx2` where the program has one
// (not null) and the processor runs the AVX2 path, else `baseline`.
template <class Loop>
Loop loop_for_this_machine(Loop baseline, [[maybe_unused]] Loop avx2) {
#if defined(MACHINE_HAS_AVX2_PATH)
    if (avx2 != nullptr && machine_has_avx2_path()) return avx2;
#endif
    return baseline;
}

}  // namespace io
