// The rest of a stream's file from the size of the file and the position of
// its handle, without the seeks to the end and back, which drop the stream's
// buffer, and without ftell: once the file changed under the stream, the run
// time's ftell of a text-mode stream takes its buffer for a full one and
// tells a position that is no position at all.
#include <windows.h>
#include <emmintrin.h>
#include <io.h>

#include <cstdint>
#include <cstdio>

#include "platform/platform.h"

namespace nxio::platform {

namespace {

// Every processor the module runs on has SSE2; the test is made once.
const bool haveSse2 = __builtin_cpu_supports("sse2");

__attribute__((target("sse2"))) int64_t LineEndsSse2(const unsigned char* p, const unsigned char* end) {
    const __m128i newline = _mm_set1_epi8('\n');
    int64_t count = 0;
    for (; end - p >= 16; p += 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        count += __builtin_popcount(static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, newline))));
    }
    for (; p != end; ++p) count += *p == '\n';
    return count;
}

// The "\n" among `count` bytes of the buffer (once per string conversion of
// io::fscanf: up to a buffer of 4 KiB, 16 bytes at a time).
int64_t LineEnds(const unsigned char* bytes, int64_t count) {
    if (haveSse2) return LineEndsSse2(bytes, bytes + count);
    int64_t ends = 0;
    for (int64_t i = 0; i < count; ++i) ends += bytes[i] == '\n';
    return ends;
}

}  // namespace

bool BytesToEnd(FILE* stream, int64_t* bytes, StreamFile* known, bool textMode) {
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
    // text mode as many and one more for each "\n", which the run time's
    // reading made of "\r\n" (its ftell counts them so). A file cut below
    // that position has a negative rest, as its size less the position.
    int64_t buffered = stream->_cnt > 0 ? stream->_cnt : 0;
    if (textMode && buffered > 0) buffered += LineEnds(reinterpret_cast<const unsigned char*>(stream->_ptr), buffered);
    *bytes = static_cast<int64_t>(size.QuadPart) - static_cast<int64_t>(read.QuadPart) + buffered;
    return true;
}

}  // namespace nxio::platform
