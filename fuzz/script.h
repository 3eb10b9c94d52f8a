// The fuzzing framework: a fuzz input is a small script of calls, each made
// through the reference host exactly as a formula engine makes it, and checked
// afterwards against the invariants every script function must keep.
//
// Script text, one item per line:
//   !NAME [flags]     starts a call of io::NAME; flags: R real flavour,
//                     E an error is already pending when the call starts,
//                     A the data-object library refuses to make arrays.
//                     A name the harness does not drive picks one of its own.
//   then one line per argument cell, by its first character:
//   p TEXT            a string in the pool; the cell holds its address
//   P TEXT            a string in the pool with no NUL after it: the last one
//                     runs to max (the pool ends at a guard page, so a read
//                     past max faults)
//   b N               N characters of room in the pool (all NUL); its address
//   m K / M K         the address min + K / max + K of the pool at the call
//   ^ K               the pool's lower bound min is K for this call (no cell)
//   i N               an integer (real flavour: the number as a double)
//   r X               a real (integer flavour: the double's bit pattern)
//   h X               8 raw bytes, hexadecimal, in either flavour
//   z                 a cell of zero bytes
//   s CAP,W0:TEXT     a string object (CAP and W0 optional: capacity, header word 0)
//   u N               a string object of capacity N filled up with no NUL in it
//                     (NXFUZZ_UNTERMINATED=0: with a NUL in its last element)
//   o TYPE,COUNT      a data object of a built-in type (arrays: COUNT elements)
//   f                 a closed io::file
//   F MODE:CONTENT    an io::file opened (by io::fopen) on a new file holding CONTENT
//   D z / D v / D s   an io::file opened for reading on /dev/zero, /proc/version
//                     or /proc/self/status
//   D p CONTENT       an io::file opened on a pipe whose writer sent CONTENT
//                     (a FIFO, unlinked once open)
//   ~ K t N           (no cell) before the call, the K-th "F" file is cut to N
//                     bytes under its streams; "~ K a CONTENT" appends to it,
//                     "~ K w CONTENT" replaces it through a second stream
//   L K               (no cell) the C library's locale from this call on:
//                     0 "C", 1 "C.UTF-8", 2 "de_DE.UTF-8" (decimal comma)
//   x                 the handle of an object that was destroyed already
//   @ K               the K-th object made so far by this input
//   # ...             a comment
// TEXT and CONTENT take the escapes \n \t \\ \0 \xHH \uHHHH (in CONTENT
// \uHHHH is two bytes, little-endian).
//
// Checked after every call: the pool is unchanged except where the call may
// store text (pool targets of the scanners, io::fread's text form, the buffer
// of io::setlocale); every string object holds a NUL within its capacity; no
// array of the data-object library is lost or freed twice; the key
// "NxMessage" holds the host's output function again; at most one run-time
// error was reported, only after TestRunErr, none while one was pending, with
// the function's flavour, name and one of its codes in the module's error
// catalogue (src/core/error_catalogue.h); and a reported error
// comes with the function's failure value. After the whole input, once every
// object is destroyed, no file descriptor is left open.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace nxfuzz {

// Loads and initialises the module once per process and moves into a private
// scratch directory for the files the scripts make.
int Initialise(int* argc, char*** argv);

// Runs one fuzz input over the functions of a harness (short names, such as
// "printf"); a failed invariant aborts with a message on standard error.
int Run(const std::vector<std::string>& functions, const uint8_t* data, size_t size);

}  // namespace nxfuzz

// Every harness is one list of functions.
#define NXFUZZ_HARNESS(...)                                                      \
    extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {               \
        return nxfuzz::Initialise(argc, argv);                                   \
    }                                                                            \
    extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {    \
        static const std::vector<std::string> functions{__VA_ARGS__};           \
        return nxfuzz::Run(functions, data, size);                               \
    }
