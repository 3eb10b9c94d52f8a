/*
 * Exchanges a string object's array for one of another capacity; after a success, pointers taken
 * earlier from the record's header or data are stale.
 */
#include "core/string_object.h"

#include <cstring>

#include "core/host_api.h"

namespace nxio {

bool GrowStringObject(NxArrayRecord* object, int32_t capacity) {
    int32_t descriptor[3] = {3, capacity, capacity};
    void* newHeader = nullptr;
    void* newData = nullptr;
    if (!data.NewNxDataArray(StringTypeId(), descriptor, &newHeader, &newData)) return false;
    int32_t oldCapacity = object->header[1];
    // One place stays free for the NUL: from 10 to 20, 9 characters are copied.
    int32_t keep = (capacity < oldCapacity ? capacity : oldCapacity) - 1;
    auto* target = static_cast<NxChar*>(newData);
    if (keep > 0) std::memcpy(target, object->data, static_cast<size_t>(keep) * sizeof(NxChar));
    target[keep > 0 ? keep : 0] = 0;
    // Deleted only after the copy, which reads it.
    data.DelNxDataArray(object->header, object->data);
    object->header = static_cast<int32_t*>(newHeader);
    object->data = newData;
    return true;
}

}  // namespace nxio
