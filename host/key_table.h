// The key table, where host and module leave values for each other under a
// (name, type) key: the data-object library's operations, the output
// function, and what the module keeps between calls. Header only: SearchKey
// and InsertKey run on every script call and inline these lookups.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "internal.h"

namespace nxhost {

// A handful of keys, looked up several times per call, so a short array
// compared by length, type and bytes; no key is copied to look it up, and
// replacing a value allocates nothing. The entry found last is compared
// first: a call looks the same key ("NxMessage") up and puts it back.
class NXHOST_INTERNAL KeyTable {
public:
    void* Get(const char* key, size_t length, int32_t type) const {
        const Entry* entry = Locate(key, length, type);
        return entry == nullptr ? nullptr : entry->value;
    }
    void Put(const char* key, size_t length, int32_t type, void* value) {
        if (Entry* entry = Locate(key, length, type)) {
            entry->value = value;
            return;
        }
        entries_.push_back(Entry{std::string(key, length), type, value});
    }
    void Remove(const char* key, size_t length, int32_t type) {
        if (const Entry* entry = Locate(key, length, type)) entries_.erase(entries_.begin() + (entry - entries_.data()));
        last_ = 0;
    }
    void Clear() {
        entries_.clear();
        last_ = 0;
    }

private:
    struct Entry {
        std::string key;
        int32_t type;
        void* value;
    };
    static bool Matches(const Entry& entry, const char* key, size_t length, int32_t type) {
        return entry.type == type && entry.key.size() == length && Same(entry.key.data(), key, length);
    }
    const Entry* Locate(const char* key, size_t length, int32_t type) const {
        if (last_ < entries_.size() && Matches(entries_[last_], key, length, type)) return &entries_[last_];
        for (size_t i = 0; i < entries_.size(); ++i) {
            if (Matches(entries_[i], key, length, type)) {
                last_ = i;
                return &entries_[i];
            }
        }
        return nullptr;
    }
    // Keys are a few characters long: compared in place, without a call,
    // four bytes at a time.
    static bool Same(const char* a, const char* b, size_t length) {
        size_t i = 0;
        for (; length - i >= 4; i += 4) {
            uint32_t x, y;
            std::memcpy(&x, a + i, 4);
            std::memcpy(&y, b + i, 4);
            if (x != y) return false;
        }
        for (; i < length; ++i) {
            if (a[i] != b[i]) return false;
        }
        return true;
    }
    Entry* Locate(const char* key, size_t length, int32_t type) {
        return const_cast<Entry*>(static_cast<const KeyTable*>(this)->Locate(key, length, type));
    }
    std::vector<Entry> entries_;
    mutable size_t last_ = 0;  // an index of entries_ when it is below its size
};

}  // namespace nxhost
