// io::setlocale: selects the standard library's locale for one category and
// copies the name of the locale then in force into a buffer in the string
// pool. The two flavours share the checks and differ in how a name that does
// not fit the buffer is stored.
#include <cstdint>

#include "core/call.h"
#include "core/error_catalogue.h"
#include "core/script_functions.h"
#include "core/text.h"
#include "platform/platform.h"

namespace nxio {

namespace {

enum class Outcome {
    kRefused,   // kOutsidePool was reported; nothing was changed
    kRejected,  // the library rejected the category or the name: no error
    kStored,    // the whole name is in the buffer, with its NUL
    kCut,       // only part of the name fitted
};

// category, name address a, buffer address b and maximum length m, already
// read by the flavour's reading of its cells.
struct LocaleRequest {
    int32_t category;
    int32_t name;
    int32_t buffer;
    int32_t room;
};

Outcome SelectLocale(int32_t flavour, NxChar* nameCopy, const LocaleRequest& request, void* callHandle) {
    StringPool pool = GetStringPool(callHandle);
    // b + m <= max is compared in 64 bits, so the sum cannot overflow. A
    // negative m (possible only with a negative min) has no buffer to stay
    // within and is refused as well.
    const bool inRange = pool.Contains(request.name) && pool.Contains(request.buffer) &&
                         request.room >= pool.min && request.room >= 0 &&
                         static_cast<int64_t>(request.buffer) + request.room <= pool.max;
    if (!inRange) {
        ReportError(flavour, nameCopy, errors::Code(errors::SetlocaleError::kOutsidePool), callHandle);
        return Outcome::kRefused;
    }
    // The name is read up to its NUL, but never past the pool's last element;
    // a name with no NUL before it is rejected as the library rejects a name.
    const int64_t nameLength = PoolTextLength(pool, request.name);
    if (nameLength < 0) return Outcome::kRejected;
    // The module's categories are 0..5 (LC_ALL .. LC_TIME); the library
    // rejects any other.
    if (request.category < 0 || request.category > 5) return Outcome::kRejected;
    int64_t length = 0;  // of the name chosen
    const NxChar* chosen = platform::SetLocale(request.category, pool.text + request.name,
                                               static_cast<int32_t>(nameLength), &length);
    if (chosen == nullptr) return Outcome::kRejected;  // the buffer stays untouched
    NxChar* out = pool.text + request.buffer;
    // Integer flavour: m counts the NUL (0 behaves as 1). Real flavour: m
    // counts the characters, and the NUL may take the position after them.
    const int64_t characters = flavour == kInteger ? (request.room > 1 ? request.room - 1 : 0) : request.room;
    const bool fits = length <= characters;
    const int64_t copied = fits ? length : characters;
    for (int64_t i = 0; i < copied; ++i) out[i] = chosen[i];
    if (fits || flavour == kInteger) out[copied] = 0;  // a cut real-flavour name stays unterminated
    return fits ? Outcome::kStored : Outcome::kCut;
}

}  // namespace

int64_t NX_CDECL SetlocaleInteger(int32_t, int64_t* cells, void* callHandle) {
    LocaleRequest request{ReadInt32(&cells[0], kInteger), ReadInt32(&cells[1], kInteger),
                          ReadInt32(&cells[2], kInteger), ReadInt32(&cells[3], kInteger)};
    switch (SelectLocale(kInteger, names::setlocaleInteger, request, callHandle)) {
        case Outcome::kStored: return cells[2];  // the third argument as passed, all 64 bits
        case Outcome::kCut: return -1;
        default: return 0;
    }
}

double NX_CDECL SetlocaleReal(int32_t, double* cells, void* callHandle) {
    LocaleRequest request{TruncateToInt32(cells[0]), TruncateToInt32(cells[1]), TruncateToInt32(cells[2]),
                          TruncateToInt32(cells[3])};
    switch (SelectLocale(kReal, names::setlocaleReal, request, callHandle)) {
        case Outcome::kStored: return cells[2];  // the double itself, not truncated
        case Outcome::kCut: return -1.0;
        default: return 0.0;
    }
}

}  // namespace nxio
