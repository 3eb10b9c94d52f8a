// The string pool of the calling expression: the strings a script call hands
// to the module by address. Its accessors are inline in nxhost.h (GetForStr
// reads them on every call); what grows or reads the buffer is here.
#include "nxhost.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "internal.h"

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

Pool::~Pool() { Place(nullptr, 0, false); }

// Puts `count` characters of `contents` (which may lie in the storage being
// replaced) into new storage of exactly that size: an ordinary buffer, or
// memory that ends at a guard page. The old storage is given back.
void Pool::Place(const NxChar* contents, size_t count, bool guarded) {
    NxChar* oldGuarded = guarded_;
    const size_t oldCount = static_cast<size_t>(size_);
    decltype(buffer_) next;
    NxChar* nextGuarded = nullptr;
    if (guarded) {
        nextGuarded = static_cast<NxChar*>(MapBeforeGuardPage(count * sizeof(NxChar)));
        if (nextGuarded == nullptr) {  // a test host without memory for its pool cannot go on
            std::fputs("nxhost: no memory for a pool before a guard page\n", stderr);
            std::abort();
        }
        std::copy(contents, contents + count, nextGuarded);
    } else {
        next.assign(contents, contents + count);
    }
    buffer_.swap(next);
    guarded_ = nextGuarded;
    data_ = guarded_ != nullptr ? guarded_ : buffer_.data();
    size_ = static_cast<int32_t>(count);
    if (oldGuarded != nullptr) UnmapGuarded(oldGuarded, oldCount * sizeof(NxChar));
}

void Pool::Grow(size_t extra) {
    // The storage is always exactly as long as its contents, so that a read
    // past max leaves the allocation (and is caught by the sanitizers, or by
    // the guard page).
    std::vector<NxChar> contents(data_, data_ + size_);
    contents.resize(contents.size() + extra, 0);
    Place(contents.data(), contents.size(), guarded_ != nullptr);
}

int32_t Pool::Add(const Text& text) {
    int32_t address = size();
    Grow(text.size() + 1);
    std::copy(text.begin(), text.end(), data_ + address);
    return address;
}

int32_t Pool::AddUnterminated(const Text& text) {
    int32_t address = size();
    Grow(text.size());
    std::copy(text.begin(), text.end(), data_ + address);
    return address;
}

int32_t Pool::Reserve(int32_t count) {
    int32_t address = size();
    Grow(count > 0 ? static_cast<size_t>(count) : 0);
    return address;
}

Text Pool::At(int32_t address) const {
    Text out;
    for (int32_t i = address; i >= 0 && i < size() && data_[i] != 0; ++i) out += data_[i];
    return out;
}

void Pool::EndAtGuardPage(bool guarded) {
    if (guarded == EndsAtGuardPage()) return;
    std::vector<NxChar> contents(data_, data_ + size_);
    Place(contents.data(), contents.size(), guarded);
}

void Pool::Clear() {
    Place(nullptr, 0, false);
    min_ = 0;
}

}  // namespace nxhost
