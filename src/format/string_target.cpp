// io::sprintf and its output function AppendToTarget. io::sprintf runs the
// message formatting engine after it has put AppendToTarget under the host
// key "NxMessage", and puts the previous value back afterwards on every path,
// so each piece of the engine is appended to the target string object, which
// grows when a piece does not fit.
#include "core/script_functions.h"
#include "core/text.h"
#include "format/conversion.h"
#include "core/string_object.h"

namespace nxio {

namespace {

// The target of the io::sprintf in progress, read by AppendToTarget.
NxArrayRecord* target = nullptr;

// Offsets of AppendToTarget's errors on channelErrorBase.
enum AppendError : int32_t { kOwnText = 0, kGrowthTooLarge = 1, kGrowthRefused = 2 };

// The length of the target's text. A text with no NUL within the capacity is
// read as its first capacity - 1 characters, which is also what a growth of
// the array keeps.
int32_t TargetLength(const NxArrayRecord* object) {
    const auto* text = static_cast<const NxChar*>(object->data);
    int32_t capacity = object->header[1];
    int64_t length = FindNul(text, capacity);
    return length >= 0 ? static_cast<int32_t>(length) : (capacity > 0 ? capacity - 1 : 0);
}

// Copies `text` of `length` characters and a NUL to `at` (the room is known).
void CopyText(NxChar* at, const NxChar* text, int32_t length) {
    for (int32_t i = 0; i < length; ++i) at[i] = text[i];
    at[length] = 0;
}

int32_t NX_CDECL AppendToTarget(const NxChar* text) {
    if (text == target->data) {  // "%s" given the target itself
        ReportContextError(callContext.channelErrorBase + kOwnText);
        return 0;
    }
    int64_t textLength = TextLength(text);
    int64_t length = TargetLength(target);
    int64_t needed = length + textLength + 1;
    if (needed > target->header[1]) {
        int64_t capacity = needed + needed / 2;
        if (capacity <= needed || capacity > INT32_MAX) {
            ReportContextError(callContext.channelErrorBase + kGrowthTooLarge);
            return 0;
        }
        if (!GrowStringObject(target, static_cast<int32_t>(capacity))) {
            ReportContextError(callContext.channelErrorBase + kGrowthRefused);
            return 0;
        }
    }
    CopyText(static_cast<NxChar*>(target->data) + length, text, static_cast<int32_t>(textLength));
    return 0;
}

void SetMessageKey(void* value) {
    int32_t flag = 1;
    host.InsertKey("NxMessage", 9, NX_KEY_MESSAGE, value, nullptr, &flag);  // the result is not looked at
}

int64_t Sprintf(int32_t flavour, NxChar* name, int32_t n, Cell* cells, void* callHandle) {
    int32_t count = n + 1;
    if (count < 2) return -1;
    NxArrayRecord* object = StringObject(&cells[0]);
    if (object == nullptr) {
        ReportError(flavour, name, 1, callHandle);
        return -1;
    }
    if (object->header == nullptr || object->header[0] != 3) {
        ReportError(flavour, name, 2, callHandle);
        return -1;
    }
    target = object;
    void* saved = host.SearchKey("NxMessage", 9, NX_KEY_MESSAGE);
    SetMessageKey(reinterpret_cast<void*>(&AppendToTarget));
    BeginEngineCall(flavour, name, 6, callHandle);
    callContext.channelErrorBase = 3;
    int64_t result = FormatToMessage(cells + 1, count - 1, callHandle);
    SetMessageKey(saved);  // also when the engine failed, and when nothing was stored before
    return result;
}

}  // namespace

int64_t NX_CDECL SprintfInteger(int32_t n, int64_t* cells, void* callHandle) {
    return Sprintf(kInteger, names::sprintfInteger, n, cells, callHandle);
}

double NX_CDECL SprintfReal(int32_t n, double* cells, void* callHandle) {
    return static_cast<double>(Sprintf(kReal, names::sprintfReal, n, reinterpret_cast<Cell*>(cells), callHandle));
}

}  // namespace nxio
