// The Windows run time's stream buffer as the module's own run time uses it:
// the FILE record's read pointer and count, so that the bytes not yet handed
// out are read where they lie, without the stream's lock (the engine runs
// on one thread and the module's streams are its own). On a text-mode
// stream the buffer holds what the run time's reading left there: "\r\n"
// already made "\n", the end of the text at a Ctrl-Z. The build puts this
// folder of the platform's adapter on the run time's include path
// (CMakeLists.txt), so that src/crt includes it as "stream_buffer.h".
#pragma once

#include <cstdio>

namespace nxio::stream_buffer {

constexpr bool kReadsInPlace = true;

inline const unsigned char* Begin(const FILE* stream) { return reinterpret_cast<const unsigned char*>(stream->_ptr); }
inline const unsigned char* End(const FILE* stream) {
    return reinterpret_cast<const unsigned char*>(stream->_ptr) + (stream->_cnt > 0 ? stream->_cnt : 0);
}
// The bytes up to `to` (past Begin) were read.
inline void TakeTo(FILE* stream, const unsigned char* to) {
    const auto count = static_cast<int>(to - reinterpret_cast<const unsigned char*>(stream->_ptr));
    stream->_ptr += count;
    stream->_cnt -= count;
}

// One byte of the stream, or EOF: what getc does, without its lock.
inline int GetByte(FILE* stream) {
    return --stream->_cnt >= 0 ? static_cast<unsigned char>(*stream->_ptr++) : _filbuf(stream);
}

// Gives the byte that GetByte took last back to the buffer, where that can
// be done in place: what ungetc does for it then (the byte is the one before
// the read position, and the end-of-file mark goes). False when it cannot
// be done so.
inline bool PutBack(FILE* stream, int byte) {
    if (stream->_base != nullptr && stream->_ptr > stream->_base &&
        static_cast<unsigned char>(stream->_ptr[-1]) == byte) {
        --stream->_ptr;
        ++stream->_cnt;
        stream->_flag &= ~_IOEOF;
        return true;
    }
    return false;
}

// ferror(stream).
inline bool HasError(FILE* stream) { return (stream->_flag & _IOERR) != 0; }

// Writes `count` bytes: false when not all of them were written. On a
// text-mode stream the run time makes each "\n" "\r\n" on the way to the
// file, as it does for what its wide output writes.
inline bool WriteBytes(FILE* stream, const unsigned char* bytes, size_t count) {
    return fwrite(bytes, 1, count, stream) == count;
}

}  // namespace nxio::stream_buffer
