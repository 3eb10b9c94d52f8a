// The message formatting engine once its output is known: io::printf runs it
// with the host's output function (FormatToMessage), io::sprintf with the
// writer that appends to its target string object. Both read the format from
// cell 0, walk it by the message rules and report a failure with the
// caller's codes (the catalogue's, FormatCodesOf).
#pragma once

#include <cstdint>

#include "core/error_catalogue.h"
#include "format/walk.h"

namespace nxio {

// The codes of the two functions that run the engine.
inline constexpr FormatCodes kPrintfCodes = FormatCodesOf<errors::PrintfError>();
inline constexpr FormatCodes kSprintfCodes = FormatCodesOf<errors::SprintfError>();

// The run over `count` cells (cell 0 the format, at least one cell): the pool,
// the format checked, then a Writer made from `writerArguments` takes the
// pieces. Nothing is handed to a writer before the format has passed its
// checks. Returns the characters handed over, or -1 after reporting.
template <const FormatCodes& kCodes, typename Writer, typename... WriterArguments>
int64_t FormatWithMessageRules(Cell* cells, int32_t count, void* callHandle, WriterArguments... writerArguments) {
    FormatArguments arguments{cells, 1, count, GetStringPool(callHandle)};
    NxChar* format = FormatInPool(arguments.pool, ReadInt32(&cells[0], callContext.flavour));
    FormatError error = FormatError::kBadFormatAddress;
    int64_t running = 0;
    if (format != nullptr) {
        Writer writer(writerArguments...);
        FormatWalk<Writer> walk(writer, arguments);
        error = walk.Run(format);
        running = walk.running();
    }
    if (error != FormatError::kNone) {
        ReportFormatError(kCodes, error);
        return -1;
    }
    return running;
}

}  // namespace nxio
