#include "core/call.h"

namespace nxio {

CallContext callContext;

StringPool GetStringPool(void* callHandle) {
    StringPool pool{nullptr, 0, -1};  // what a host that fills in nothing gives: no address is valid
    host.GetForStr(callHandle, &pool.text, &pool.min, &pool.max);
    // A pool at address 0 holds no string, whatever range comes with it: no
    // address is valid, so every string argument fails its range test and
    // nothing is read or written through the null pointer.
    if (pool.text == nullptr) {
        pool.min = 0;
        pool.max = -1;
    }
    return pool;
}

int32_t ObjectType(const Cell* cell) {
    // Zero is the answer if IsNxData leaves the type unwritten.
    int32_t type = 0;
    data.IsNxData(LowHalf(cell), HighHalf(cell), &type);  // the result is not used
    return type;
}

NxArrayRecord* StringObject(const Cell* cell) {
    // The type is checked first because the low half of an ordinary number would otherwise be
    // taken for a record address.
    if (ObjectType(cell) != StringTypeId()) return nullptr;
    return ObjectRecord<NxArrayRecord>(cell);
}

void ReportError(int32_t flavour, NxChar* name, int32_t code, void* callHandle) {
    if (host.TestRunErr() != 0) return;  // an error is already pending
    host.SetRunErr(flavour, name, code, 0, callHandle);
}

void ReportContextError(int32_t code) {
    ReportError(callContext.flavour, callContext.funcName, code, callContext.callHandle);
}

namespace names {
NxChar printfInteger[] = NX_TEXT("io::printf");
NxChar sprintfInteger[] = NX_TEXT("io::sprintf");
NxChar fprintfInteger[] = NX_TEXT("io::fprintf");
NxChar sscanfInteger[] = NX_TEXT("io::sscanf");
NxChar nsscanfInteger[] = NX_TEXT("io::nsscanf");
NxChar fscanfInteger[] = NX_TEXT("io::fscanf");
NxChar setlocaleInteger[] = NX_TEXT("io::setlocale");
NxChar fopenInteger[] = NX_TEXT("io::fopen");
NxChar fwriteInteger[] = NX_TEXT("io::fwrite");
NxChar freadInteger[] = NX_TEXT("io::fread");
NxChar fseekInteger[] = NX_TEXT("io::fseek");
NxChar feofInteger[] = NX_TEXT("io::feof");
NxChar fflushInteger[] = NX_TEXT("io::fflush");
NxChar ftellInteger[] = NX_TEXT("io::ftell");
NxChar rewindInteger[] = NX_TEXT("io::rewind");
NxChar printfReal[] = NX_TEXT("io::printf");
NxChar sprintfReal[] = NX_TEXT("io::sprintf");
NxChar fprintfReal[] = NX_TEXT("io::fprintf");
NxChar sscanfReal[] = NX_TEXT("io::sscanf");
NxChar nsscanfReal[] = NX_TEXT("io::nsscanf");
NxChar fscanfReal[] = NX_TEXT("io::fscanf");
NxChar setlocaleReal[] = NX_TEXT("io::setlocale");
}  // namespace names

}  // namespace nxio
