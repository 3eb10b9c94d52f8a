// The rest of a stream's file from the size of the file (_filelengthi64) and
// the descriptor's position, without the seeks to the end and back, which
// drop the stream's buffer, and without ftell: once the file changed under
// the stream, the run time's ftell of a text-mode stream takes its buffer
// for a full one and tells a position that is no position at all.
#include <windows.h>
#include <io.h>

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
    const __int64 size = _filelengthi64(descriptor);
    const __int64 read = _lseeki64(descriptor, 0, SEEK_CUR);  // what the stream has taken from the file
    if (size < 0 || read < 0) return false;
    // The stream stands before what its buffer holds and has not handed out
    // yet, given-back characters included: in binary mode those bytes, in
    // text mode characters of at least one byte each (the run time has made
    // each "\r\n" one "\n"), so that the rest is then a bound on the
    // characters still to be read rather than their bytes. A file cut below
    // that position has a negative rest, as its size less the position.
    const int64_t buffered = stream->_cnt > 0 ? stream->_cnt : 0;
    *bytes = static_cast<int64_t>(size) - static_cast<int64_t>(read) + buffered;
    return true;
}

}  // namespace nxio::platform
