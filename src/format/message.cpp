// The message formatting engine FormatToMessage and io::printf. The engine
// walks the format string once (format/walk.h) and hands every literal run,
// every "%%" and every converted piece to the output function kept under
// "NxMessage" as a call of its own, whatever function that is: io::sprintf
// runs the engine with its own writer (format/string_target.cpp), and its
// output function AppendToTarget, should the host have kept it under the key
// after the call, refuses to write anywhere. Nothing is allocated: pieces are
// made in a 100-character buffer, and "%s" / "%S" texts are handed over by
// address.
#include "core/script_functions.h"
#include "core/error_catalogue.h"
#include "format/message.h"

namespace nxio {

namespace {

// The host's message output: every piece one call, NUL-terminated. The
// function's result is not looked at.
struct MessageWriter {
    static constexpr WalkRules kRules = WalkRules::kMessage;

    explicit MessageWriter(NxOutputFunction function) : output(function) {}

    NxOutputFunction output;
    NxChar piece[kPieceCapacity];

    int64_t Run(NxChar* start, NxChar* end) {
        if (*end == 0) output(start);
        else WithCharacter(end, 0, [&] { return output(start); });
        return end - start;
    }
    int64_t Text(const NxChar* text, int64_t length) {
        output(text);
        return length;
    }
    int64_t Piece(const crt::FormatSpec& spec, platform::FormatValue value) {
        int32_t length = MakeMessagePiece(piece, spec, value);
        if (length >= 0) output(piece);
        return length;
    }
    int64_t Integer(const crt::FormatSpec& spec, uint64_t integer) {
        int32_t length = FormatCommonIntegerPiece(spec, integer, piece, kPieceCapacity - 1);
        if (length < 0) return Piece(spec, {integer, nullptr});
        piece[length] = 0;
        output(piece);
        return length;
    }
    static bool Settle() { return true; }
};

}  // namespace

int64_t FormatToMessage(Cell* cells, int32_t count, void* callHandle) {
    if (count < 1) return -1;
    auto output = reinterpret_cast<NxOutputFunction>(
        host.SearchKey(NX_KEY_NAME_MESSAGE, NX_KEY_LENGTH(NX_KEY_NAME_MESSAGE), NX_KEY_MESSAGE));
    if (output == nullptr) return -1;
    return FormatWithMessageRules<kPrintfCodes, MessageWriter>(cells, count, callHandle, output);
}

namespace {

int64_t Printf(int32_t flavour, NxChar* name, int32_t n, Cell* cells, void* callHandle) {
    // io::printf's codes 1 to 3 are kept for an output channel, as in
    // io::sprintf; the host's own output function reports none, and
    // AppendToTarget, found under the key outside an io::sprintf, reports
    // kOutputRefused (3).
    BeginEngineCall(flavour, name, callHandle, &kPrintfCodes);
    int64_t result = FormatToMessage(cells, n + 1, callHandle);
    EndChannel();
    return result;
}

}  // namespace

int64_t NX_CDECL PrintfInteger(int32_t n, int64_t* cells, void* callHandle) {
    return Printf(kInteger, names::printfInteger, n, cells, callHandle);
}

double NX_CDECL PrintfReal(int32_t n, double* cells, void* callHandle) {
    return static_cast<double>(Printf(kReal, names::printfReal, n, reinterpret_cast<Cell*>(cells), callHandle));
}

}  // namespace nxio
