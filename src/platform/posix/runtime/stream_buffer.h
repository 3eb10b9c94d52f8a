// The C library's stream buffer as the module's own run time uses it, on
// Linux with glibc (the C library of the POSIX build): its read pointers, so
// that the scanner reads the bytes not yet handed out where they lie, and
// the calls that take no lock of the stream (the engine runs on one thread
// and the module's streams are its own; a lock per byte would cost more than
// the byte's work, and one per formatting call's write two atomic
// operations). The build puts this folder of the platform's adapter on the
// run time's include path (CMakeLists.txt), so that src/crt includes it as
// "stream_buffer.h".
#pragma once

#include <cstdio>

namespace nxio::stream_buffer {

// The bytes of the buffer not yet read can be read where they lie.
constexpr bool kReadsInPlace = true;

inline const unsigned char* Begin(const FILE* stream) {
    return reinterpret_cast<const unsigned char*>(stream->_IO_read_ptr);
}
inline const unsigned char* End(const FILE* stream) {
    return reinterpret_cast<const unsigned char*>(stream->_IO_read_end);
}
// The bytes up to `to` (past Begin) were read.
inline void TakeTo(FILE* stream, const unsigned char* to) {
    stream->_IO_read_ptr = reinterpret_cast<char*>(const_cast<unsigned char*>(to));
}

// One byte of the stream, or EOF.
inline int GetByte(FILE* stream) { return getc_unlocked(stream); }

// Gives the byte that GetByte took last back to the buffer, where that can
// be done in place: what ungetc does for it then, without the call (the
// byte is the one before the read position, and the end-of-file mark goes).
// False when it cannot be done so.
inline bool PutBack(FILE* stream, int byte) {
    if (stream->_IO_read_ptr > stream->_IO_read_base &&
        static_cast<unsigned char>(stream->_IO_read_ptr[-1]) == byte) {
        --stream->_IO_read_ptr;
        stream->_flags &= ~_IO_EOF_SEEN;
        return true;
    }
    return false;
}

// ferror(stream).
inline bool HasError(FILE* stream) { return ferror_unlocked(stream) != 0; }

// Writes `count` bytes: false when not all of them were written.
inline bool WriteBytes(FILE* stream, const unsigned char* bytes, size_t count) {
    return fwrite_unlocked(bytes, 1, count, stream) == count;
}

}  // namespace nxio::stream_buffer
