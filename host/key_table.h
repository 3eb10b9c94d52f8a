// The key table, where host and module leave values for each other under a
// (name, type) key: the data-object library's operations, the output
// function, and what the module keeps between calls. Header only: SearchKey
// and InsertKey run on every script call and inline these lookups.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "internal.h"

namespace nxhost {

// A handful of keys, looked up several times per call, so a short array
// compared by length, type and bytes; no key is copied to look it up, and
// replacing a value allocates nothing.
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
    }
    void Clear() { entries_.clear(); }

private:
    struct Entry {
        std::string key;
        int32_t type;
        void* value;
    };
    const Entry* Locate(const char* key, size_t length, int32_t type) const {
        for (const Entry& entry : entries_) {
            if (entry.type == type && entry.key.size() == length && Same(entry.key.data(), key, length)) return &entry;
        }
        return nullptr;
    }
    // Keys are a few characters long: compared in place, without a call.
    static bool Same(const char* a, const char* b, size_t length) {
        for (size_t i = 0; i < length; ++i) {
            if (a[i] != b[i]) return false;
        }
        return true;
    }
    Entry* Locate(const char* key, size_t length, int32_t type) {
        return const_cast<Entry*>(static_cast<const KeyTable*>(this)->Locate(key, length, type));
    }
    std::vector<Entry> entries_;
};

}  // namespace nxhost
