// The message formatting engine once its output is known: io::printf runs it
// with the host's output function (FormatToMessage), io::sprintf with the
// writer that appends to its target string object. Both read the format from
// cell 0, walk it by the message rules and report a failure on the caller's
// errorBase with the catalogue's message-engine codes.
#pragma once

#include <cstdint>

#include "core/error_catalogue.h"
#include "format/walk.h"

namespace nxio {

// The codes of the engine, as offsets on the caller's errorBase.
inline constexpr FormatErrorOffset kMessageOffsets[] = {
    {FormatError::kBadFormatAddress, errors::Code(errors::MessageEngineError::kBadFormatAddress)},
    {FormatError::kMissingArgument, errors::Code(errors::MessageEngineError::kMissingArgument)},
    {FormatError::kNotStringObject, errors::Code(errors::MessageEngineError::kNotStringObject)},
    {FormatError::kBadTextAddress, errors::Code(errors::MessageEngineError::kBadTextAddress)},
    {FormatError::kBadLetter, errors::Code(errors::MessageEngineError::kBadLetter)},
    {FormatError::kArgumentsLeft, errors::Code(errors::MessageEngineError::kArgumentsLeft)},
    {FormatError::kPieceFailed, errors::Code(errors::MessageEngineError::kPieceFailed)},
};

// The run over `count` cells (cell 0 the format, at least one cell): the pool,
// the format checked, then a Writer made from `writerArguments` takes the
// pieces. Nothing is handed to a writer before the format has passed its
// checks. Returns the characters handed over, or -1 after reporting.
template <typename Writer, typename... WriterArguments>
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
        ReportEngineError(OffsetOf(kMessageOffsets, error));
        return -1;
    }
    return running;
}

}  // namespace nxio
