// io::sprintf and its output function AppendToTarget. io::sprintf puts
// AppendToTarget under the host key "NxMessage" for its call, as a host
// expects, and puts the previous value back afterwards on every path; it runs
// the message engine with the target writer below, which appends each piece
// to the target string object as AppendToTarget would, measuring the target
// once per call instead of once per piece; the array grows when a piece does
// not fit. The module writes into a string object only during an io::sprintf
// call: AppendToTarget, called at any other time, writes nowhere.
#include "format/string_target.h"

#include <cstring>

#include "core/error_catalogue.h"
#include "core/script_functions.h"
#include "core/string_object.h"
#include "core/text.h"
#include "format/message.h"

namespace nxio {

namespace {

// The target of the io::sprintf in progress; null between calls.
NxArrayRecord* target = nullptr;

// The length of the target's text. A text with no NUL within the capacity is
// read as its first capacity - 1 characters, which is also what a growth of
// the array keeps.
int32_t TargetLength(const NxArrayRecord* object) {
    const auto* text = static_cast<const NxChar*>(object->data);
    int32_t capacity = object->header[1];
    for (int32_t i = 0; i < capacity && i < 8; ++i) {  // short texts without the block search
        if (text[i] == 0) return i;
    }
    int64_t length = FindNul(text, capacity);
    return length >= 0 ? static_cast<int32_t>(length) : (capacity > 0 ? capacity - 1 : 0);
}

// Copies `text` of `length` characters and a NUL to `at` (the room is known).
void CopyText(NxChar* at, const NxChar* text, int32_t length) {
    if (length <= 16) {  // most pieces: a call would cost more than the copy
        for (int32_t i = 0; i < length; ++i) at[i] = text[i];
    } else {
        std::memcpy(at, text, static_cast<size_t>(length) * sizeof(NxChar));
    }
    at[length] = 0;
}

// Appends the first `textLength` characters of `text` to the target, whose
// text has *length characters, growing the array by half again what is needed
// when they do not fit. A failure is reported and leaves the target's text
// (and *length) as it was.
void Append(int32_t* length, const NxChar* text, int64_t textLength) {
    if (text == target->data) {  // "%s" given the target itself
        ReportContextError(kSprintfCodes.ownText);
        return;
    }
    int64_t needed = *length + textLength + 1;
    if (needed > target->header[1]) {
        int64_t capacity = needed + needed / 2;
        if (capacity <= needed || capacity > INT32_MAX) {
            ReportContextError(kSprintfCodes.growthTooLarge);
            return;
        }
        if (!GrowStringObject(target, static_cast<int32_t>(capacity))) {
            ReportContextError(kSprintfCodes.outputRefused);
            return;
        }
    }
    CopyText(static_cast<NxChar*>(target->data) + *length, text, static_cast<int32_t>(textLength));
    *length += static_cast<int32_t>(textLength);  // needed is at most the capacity
}

// The target string object, measured once: nothing but the writer changes its
// text during the walk, so the length it keeps is what AppendToTarget would
// measure at each piece. A piece is appended up to its first NUL, as the
// NUL-terminated text that an output function receives; the count is the
// piece's all the same. A piece that fits with its NUL is copied (or, for a
// common integer, made) in place; one that does not goes through Append,
// which grows the array or reports why it cannot.
struct TargetWriter {
    static constexpr WalkRules kRules = WalkRules::kMessage;

    TargetWriter() : length(TargetLength(target)) { LookAtArray(); }

    int64_t Run(NxChar* start, NxChar* end) {
        Put(start, end - start);
        return end - start;
    }
    int64_t Text(const NxChar* text, int64_t textLength) {
        Put(text, textLength);
        return textLength;
    }
    int64_t Piece(const crt::FormatSpec& spec, platform::FormatValue value) {
        int32_t pieceLength = MakeMessagePiece(piece, spec, value);
        if (pieceLength >= 0) Put(piece, TextLength(piece));
        return pieceLength;
    }
    int64_t Integer(const crt::FormatSpec& spec, uint64_t integer) {
        const int32_t room = capacity - length - 1;  // characters that fit before the NUL
        if (room >= 0) {
            const int32_t pieceRoom = room < kPieceCapacity - 1 ? room : kPieceCapacity - 1;
            NxChar* at = data + length;
            int32_t pieceLength = FormatCommonIntegerPiece(spec, integer, at, pieceRoom);
            if (pieceLength >= 0) {
                at[pieceLength] = 0;
                length += pieceLength;
                return pieceLength;
            }
        }
        return Piece(spec, {integer, nullptr});
    }
    static bool Settle() { return true; }

    // The array as it is now: a growth moves it.
    void LookAtArray() {
        data = static_cast<NxChar*>(target->data);
        capacity = target->header[1];
    }
    void Put(const NxChar* text, int64_t count) {
        if (text != data && count < capacity - length) {
            CopyText(data + length, text, static_cast<int32_t>(count));
            length += count;
            return;
        }
        Append(&length, text, count);
        LookAtArray();
    }

    int32_t length;
    NxChar* data;
    int32_t capacity;
    NxChar piece[kPieceCapacity];
};

void SetMessageKey(void* value) {
    int32_t flag = 1;
    // The result is not looked at.
    host.InsertKey(NX_KEY_NAME_MESSAGE, NX_KEY_LENGTH(NX_KEY_NAME_MESSAGE), NX_KEY_MESSAGE, value, nullptr, &flag);
}

void* MessageKey() {
    return host.SearchKey(NX_KEY_NAME_MESSAGE, NX_KEY_LENGTH(NX_KEY_NAME_MESSAGE), NX_KEY_MESSAGE);
}

int64_t Sprintf(int32_t flavour, NxChar* name, int32_t n, Cell* cells, void* callHandle) {
    int32_t count = n + 1;
    if (count < 2) return -1;
    NxArrayRecord* object = StringObject(&cells[0]);
    if (object == nullptr) {
        ReportError(flavour, name, errors::Code(errors::SprintfError::kTargetNotStringObject), callHandle);
        return -1;
    }
    if (object->header == nullptr || object->header[0] != 3) {
        ReportError(flavour, name, errors::Code(errors::SprintfError::kBadTargetHeader), callHandle);
        return -1;
    }
    void* saved = MessageKey();
    SetMessageKey(reinterpret_cast<void*>(&AppendToTarget));
    BeginEngineCall(flavour, name, callHandle, &kSprintfCodes);
    int64_t result = -1;
    // The key read back: a host that refused the install still holds another
    // function there, and the text would not be the target's. Then nothing is
    // written at all, neither into the target nor to that function.
    if (MessageKey() == reinterpret_cast<void*>(&AppendToTarget)) {
        target = object;
        result = FormatWithMessageRules<kSprintfCodes, TargetWriter>(cells + 1, count - 1, callHandle);
        target = nullptr;
    } else {
        ReportContextError(kSprintfCodes.outputRefused);
    }
    SetMessageKey(saved);  // also when the engine failed, and when nothing was stored before
    EndChannel();
    return result;
}

}  // namespace

int32_t NX_CDECL AppendToTarget(const NxChar* text) {
    // Outside an io::sprintf call the key holds this function only when the
    // host did not put its own back: the last target may be gone, so nothing
    // is written. A call that has an output channel in progress (io::printf)
    // reports it; at any other time there is no call to report to.
    if (target == nullptr) {
        if (callContext.channel != nullptr) ReportContextError(callContext.channel->outputRefused);
        return 0;
    }
    if (text == nullptr) return 0;
    int32_t length = TargetLength(target);
    Append(&length, text, TextLength(text));
    return 0;
}

int64_t NX_CDECL SprintfInteger(int32_t n, int64_t* cells, void* callHandle) {
    return Sprintf(kInteger, names::sprintfInteger, n, cells, callHandle);
}

double NX_CDECL SprintfReal(int32_t n, double* cells, void* callHandle) {
    return static_cast<double>(Sprintf(kReal, names::sprintfReal, n, reinterpret_cast<Cell*>(cells), callHandle));
}

}  // namespace nxio
