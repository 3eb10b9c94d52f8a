// The string pool of the calling expression: the strings a script call hands
// to the module by address. Its accessors are inline in nxhost.h (GetForStr
// reads them on every call); what grows or reads the buffer is here.
#include "nxhost.h"

#include <algorithm>
#include <new>

namespace nxhost {

namespace {
PoolMemory poolMemory;
}  // namespace

void SetPoolMemory(const PoolMemory& memory) { poolMemory = memory; }

NxChar* PoolAllocator::allocate(size_t count) {
    const size_t bytes = count * sizeof(NxChar);
    if (poolMemory.allocate == nullptr) return static_cast<NxChar*>(::operator new(bytes));
    void* block = poolMemory.allocate(bytes);
    if (block == nullptr) throw std::bad_alloc();
    return static_cast<NxChar*>(block);
}

void PoolAllocator::deallocate(NxChar* block, size_t count) {
    if (poolMemory.release == nullptr) ::operator delete(block);
    else poolMemory.release(block, count * sizeof(NxChar));
}

void Pool::Grow(size_t extra) {
    // The buffer is always exactly as long as its contents, so that a read
    // past max leaves the allocation (and is caught by the sanitizers).
    decltype(buffer_) next;
    next.reserve(buffer_.size() + extra);
    next.assign(buffer_.begin(), buffer_.end());
    next.resize(buffer_.size() + extra, 0);
    buffer_.swap(next);
}

int32_t Pool::Add(const Text& text) {
    int32_t address = size();
    Grow(text.size() + 1);
    std::copy(text.begin(), text.end(), buffer_.begin() + address);
    return address;
}

int32_t Pool::Reserve(int32_t count) {
    int32_t address = size();
    Grow(count > 0 ? static_cast<size_t>(count) : 0);
    return address;
}

Text Pool::At(int32_t address) const {
    Text out;
    for (int32_t i = address; i >= 0 && i < size() && buffer_[i] != 0; ++i) out += buffer_[i];
    return out;
}

}  // namespace nxhost
