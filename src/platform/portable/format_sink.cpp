// The sink of the own formatter: a bounded buffer, or chunks handed to a flush.
#include <climits>

#include "platform/portable/format.h"

namespace nxio::portable {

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
    for (int32_t i = 0; i < count && !failed_; ++i) Put(text[i]);
}

void FormatSink::Repeat(NxChar c, int32_t count) {
    for (int32_t i = 0; i < count && !failed_; ++i) Put(c);
}

bool FormatSink::Finish() {
    if (!failed_ && flush_ != nullptr && !Drain()) failed_ = true;
    if (flush_ == nullptr && capacity_ > 0) buffer_[used_ < capacity_ ? used_ : capacity_ - 1] = 0;
    return !failed_ && count_ <= INT32_MAX;
}

}  // namespace nxio::portable
