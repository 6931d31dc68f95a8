/*
 * Refills the reader's one buffer in place, so pointers into the previous block go stale.
 */
#include "record/record_reader.h"

#include <cerrno>

namespace record {

bool record_reader::refill() {
    if (ended_) return false;
    std::ptrdiff_t n = source_.read(source_.context, buffer_, capacity);
    if (n <= 0) {
        // EIO when errno is 0, since a read_error() of 0 means no failure.
        if (n < 0) error_ = errno != 0 ? errno : EIO;
        ended_ = true;
        next_ = end_ = buffer_;
        return false;
    }
    next_ = buffer_;
    end_ = buffer_ + n;
    return true;
}

}  // namespace record
