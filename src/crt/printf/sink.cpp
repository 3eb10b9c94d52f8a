// The sink of the own formatter: a bounded buffer, or chunks handed to a flush.
#include <climits>
#include <cstring>

#include "crt/printf/printf.h"

namespace nxio::crt {

bool FormatSink::Drain() {
    if (flush_ == nullptr) return false;  // a plain buffer: the piece does not fit
    if (used_ > 0 && !flush_(context_, buffer_, used_)) return false;
    used_ = 0;
    return true;
}

void FormatSink::Put(NxChar c) {
    if (failed_) return;
    // A plain buffer keeps its last place for the NUL.
    int32_t room = flush_ == nullptr ? capacity_ - 1 : capacity_;
    if (used_ >= room && !Drain()) {
        failed_ = true;
        return;
    }
    buffer_[used_++] = c;
    ++count_;
}

void FormatSink::Put(const NxChar* text, int32_t count) {
    // As many characters at a time as the buffer has room for; the same
    // characters arrive and the same failure happens as one by one.
    while (count > 0 && !failed_) {
        int32_t room = (flush_ == nullptr ? capacity_ - 1 : capacity_) - used_;
        if (room <= 0) {
            if (!Drain()) failed_ = true;
            continue;
        }
        int32_t step = count < room ? count : room;
        std::memcpy(buffer_ + used_, text, static_cast<size_t>(step) * sizeof(NxChar));
        used_ += step;
        count_ += step;
        text += step;
        count -= step;
    }
}

void FormatSink::Repeat(NxChar c, int32_t count) {
    if (count <= 0) return;
    NxChar run[16];
    for (NxChar& unit : run) unit = c;
    while (count > 0 && !failed_) {
        int32_t step = count < 16 ? count : 16;
        Put(run, step);
        count -= step;
    }
}

bool FormatSink::Finish() {
    if (!failed_ && flush_ != nullptr && !Drain()) failed_ = true;
    if (flush_ == nullptr && capacity_ > 0) buffer_[used_ < capacity_ ? used_ : capacity_ - 1] = 0;
    return !failed_ && count_ <= INT32_MAX;
}

}  // namespace nxio::crt
