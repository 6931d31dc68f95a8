// Runs one of the simple models over bytes in memory, with the same result
// as run_filter gives for the real loops (the models write nothing to
// standard error).
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/model/model.h"
#include "tests/support/run_filter.h"

namespace testing_support {

inline filter_result run_model(int (*program)(std::FILE*, std::FILE*), const std::string& input) {
    std::FILE* in =
        input.empty() ? std::fopen("/dev/null", "r") : fmemopen(const_cast<char*>(input.data()), input.size(), "r");
    char* bytes = nullptr;
    std::size_t size = 0;
    std::FILE* out = open_memstream(&bytes, &size);
    const int status = program(in, out);
    std::fclose(in);
    std::fclose(out);
    filter_result result{status, std::string(bytes, size), ""};
    std::free(bytes);
    return result;
}

}  // namespace testing_support
