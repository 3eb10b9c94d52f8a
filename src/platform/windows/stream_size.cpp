// The rest of a stream's file from the size of the file (_filelengthi64),
// without the seeks to the end and back, which drop the stream's buffer.
#include <windows.h>
#include <io.h>

#include <climits>
#include <cstdio>

#include "platform/platform.h"

namespace nxio::platform {

bool BytesToEnd(FILE* stream, int64_t* bytes, StreamFile* /*known*/) {
    if (stream == nullptr) return false;
    // A stream that has been writing may hold output the file has not
    // received yet (a seek writes it first); only its seeks can tell.
    if ((stream->_flag & _IOWRT) != 0) return false;
    int descriptor = _fileno(stream);
    HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(descriptor));
    if (handle == INVALID_HANDLE_VALUE || GetFileType(handle) != FILE_TYPE_DISK) return false;
    __int64 size = _filelengthi64(descriptor);
    if (size < 0 || size > LONG_MAX) return false;  // ftell of the end would fail
    long here = std::ftell(stream);
    if (here < 0) return false;
    *bytes = static_cast<int64_t>(size) - here;
    return true;
}

}  // namespace nxio::platform
