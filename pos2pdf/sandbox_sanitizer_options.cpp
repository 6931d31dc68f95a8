// Built into pos2tex and pos2pdf-sheet only under AddressSanitizer (see
// CMakeLists.txt): the sanitizer's options for a run in pos2pdf's sandbox,
// which has no /proc. There the sanitizer reads no environment (it reads it
// from /proc/self/environ), and LeakSanitizer, which stops the threads it
// finds in /proc, cannot run; so the leak check is off by default. Outside
// the sandbox, ASAN_OPTIONS (the test preset's detect_leaks=1) turns it on.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }
