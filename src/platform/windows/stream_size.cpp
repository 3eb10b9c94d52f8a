// The rest of a stream's file from the size of the file and the position of
// its handle, without the seeks to the end and back, which drop the stream's
// buffer, and without ftell: once the file changed under the stream, the run
// time's ftell of a text-mode stream takes its buffer for a full one and
// tells a position that is no position at all.
#include <windows.h>
#include <io.h>

#include <cstdint>
#include <cstdio>

#include "platform/platform.h"

namespace nxio::platform {

bool BytesToEnd(FILE* stream, int64_t* bytes, StreamFile* known) {
    if (stream == nullptr) return false;
    // A stream that has been writing may hold output the file has not
    // received yet (a seek writes it first); only its seeks can tell.
    if ((stream->_flag & _IOWRT) != 0) return false;
    HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
    if (handle == INVALID_HANDLE_VALUE) return false;
    // The type of the file is asked once per open stream where the caller
    // keeps what was learnt: a disk file stays one. (Each query of the
    // system costs a round trip to the Wine server under Wine.)
    if (known == nullptr || *known != StreamFile::kSmallRegular) {
        if (GetFileType(handle) != FILE_TYPE_DISK) return false;
        if (known != nullptr) *known = StreamFile::kSmallRegular;  // (of any size: no cheaper query is had)
    }
    LARGE_INTEGER size;
    LARGE_INTEGER read;  // what the stream has taken from the file
    const LARGE_INTEGER none{};
    if (!GetFileSizeEx(handle, &size) || !SetFilePointerEx(handle, none, &read, FILE_CURRENT)) return false;
    // The stream stands before what its buffer holds and has not handed out
    // yet, given-back characters included: in binary mode those bytes, in
    // text mode characters of at least one byte each (the run time has made
    // each "\r\n" one "\n"), so that the rest is then a bound on the
    // characters still to be read rather than their bytes. A file cut below
    // that position has a negative rest, as its size less the position.
    const int64_t buffered = stream->_cnt > 0 ? stream->_cnt : 0;
    *bytes = static_cast<int64_t>(size.QuadPart) - static_cast<int64_t>(read.QuadPart) + buffered;
    return true;
}

}  // namespace nxio::platform
