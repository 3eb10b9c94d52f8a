// The one walk of a format string, shared by the three writers of formatted
// output: the host's message output (io::printf), a string object
// (io::sprintf) and a stream (io::fprintf). The walk scans the format once, in
// place in the string pool, reads the value cells and decides what each
// conversion is; the writer only takes the pieces. A writer follows one of two
// sets of rules:
//   kMessage  the message formatter's: at most two width and precision
//             digits; "%s" and "%S" exactly hand the text over as it stands,
//             after a digit or "." they are formatted, after anything else
//             they are refused;
//   kStream   the stream formatter's: any number of digits, and "s" and "S"
//             written with the spec as the script wrote it.
// The walk reports an error as a kind; each function reports the kind with
// its own code, from its list in the error catalogue (FormatCodesOf).
#pragma once

#include <cstdint>

#include "core/call.h"
#include "core/error_catalogue.h"
#include "format/conversion.h"

namespace nxio {

// What can go wrong in a formatting call, in the order the checks come.
enum class FormatError : uint8_t {
    kNone,
    kNotFile,            // the stream argument is not an io::file
    kFileClosed,         // the io::file has no stream
    kBadFormatAddress,   // the format string address is outside the pool, or the format has no NUL there
    kMissingArgument,    // a conversion finds no argument left
    kNotStringObject,    // the argument of "s" is not a string object
    kBadTextAddress,     // the address of "S" is outside the pool, or its text has no NUL there
    kBadLetter,          // no conversion letter of the table, or "s"/"S" after the wrong character
    kArgumentsLeft,      // arguments are left when the format is done
    kPieceFailed,        // a piece was not made or not written
};

constexpr int kFormatErrorKinds = static_cast<int>(FormatError::kPieceFailed) + 1;

// The codes one formatting function reports, made from its list in the error
// catalogue by the constants' names (FormatCodesOf): the walk's kinds, and
// the output channel's failures for a function that has one.
struct FormatCodes {
    int32_t ofKind[kFormatErrorKinds];  // by FormatError; errors::kNoSuchCode for kNone and what is not checked
    int32_t ownText;                    // kOwnText: "%s" given the target string object itself
    int32_t growthTooLarge;             // kGrowthTooLarge: the target would outgrow 2147483647 characters
    int32_t outputRefused;              // kOutputRefused: the output function did not write

    constexpr int32_t Of(FormatError kind) const { return ofKind[static_cast<int>(kind)]; }
};

// The codes of the function whose catalogue list is `List` (errors::PrintfError,
// errors::SprintfError, errors::FprintfError). Every formatter names the
// failures of the walk alike, so a list that lacks one of them does not
// compile; the stream argument's checks and the channel's are taken where
// the list names them.
template <class List>
constexpr FormatCodes FormatCodesOf() {
    FormatCodes codes{};
    auto set = [&codes](FormatError kind, int32_t code) { codes.ofKind[static_cast<int>(kind)] = code; };
    set(FormatError::kNone, errors::kNoSuchCode);
    set(FormatError::kNotFile, NXIO_CODE_IF_NAMED(List, kNotFile));
    set(FormatError::kFileClosed, NXIO_CODE_IF_NAMED(List, kFileClosed));
    set(FormatError::kBadFormatAddress, errors::Code(List::kBadFormatAddress));
    set(FormatError::kMissingArgument, errors::Code(List::kMissingArgument));
    set(FormatError::kNotStringObject, errors::Code(List::kNotStringObject));
    set(FormatError::kBadTextAddress, errors::Code(List::kBadTextAddress));
    set(FormatError::kBadLetter, errors::Code(List::kBadLetter));
    set(FormatError::kArgumentsLeft, errors::Code(List::kArgumentsLeft));
    set(FormatError::kPieceFailed, errors::Code(List::kPieceFailed));
    codes.ownText = NXIO_CODE_IF_NAMED(List, kOwnText);
    codes.growthTooLarge = NXIO_CODE_IF_NAMED(List, kGrowthTooLarge);
    codes.outputRefused = NXIO_CODE_IF_NAMED(List, kOutputRefused);
    return codes;
}

// Reports a failure of the walk with the function's code. Out of line, so
// that the failure path takes no room in the engines' loops.
void ReportFormatError(const FormatCodes& codes, FormatError kind);

enum class WalkRules : uint8_t { kMessage, kStream };

// The format at `address` of the pool, or null when the address lies outside
// min..max or no NUL ends the text at max at the latest. Every read of the
// walk stops at the format's NUL, so a format checked here is never read
// past the pool's end, and one that fails is refused before anything of it
// is handed over.
inline NxChar* FormatInPool(const StringPool& pool, int32_t address) {
    if (!pool.Contains(address) || !PoolTextEnds(pool, address)) return nullptr;
    return pool.text + address;
}

// The cells of one call: cells[next] is the first value cell, cells[count - 1]
// the last.
struct FormatArguments {
    Cell* cells;
    int32_t next;
    int32_t count;
    StringPool pool;
};

// A Writer is a struct with
//   static constexpr WalkRules kRules;
//   int64_t Run(NxChar* start, NxChar* end);
//       a literal run of the pool, from start up to (not including) end; the
//       writer may end it there with a temporary NUL;
//   int64_t Text(const NxChar* text, int64_t length);
//       a NUL-terminated text of `length` characters, as it stands;
//   int64_t Piece(const crt::FormatSpec& spec, platform::FormatValue value);
//       one conversion made from its record (crt::ParseFormatSpec);
//   int64_t Integer(const crt::FormatSpec& spec, uint64_t integer);
//       the same for an integer letter ("d i o u x X"), which a writer may
//       make on a direct path of its own;
// each returning the characters to add to the running count, or -1 when the
// piece failed; and
//   bool Settle();
//       called before "%n" stores the running count: a writer that gathers
//       its output writes what it holds, so that a count is stored only when
//       the characters it counts were written; false when they were not.
template <typename Writer>
class FormatWalk {
public:
    FormatWalk(Writer& writer, const FormatArguments& arguments) : writer_(writer), arguments_(arguments) {}

    // Hands the format over: as it stands when it has no value cells (its "%"
    // signs have no meaning then), else piece by piece.
    FormatError Run(NxChar* format) {
        if (arguments_.next == arguments_.count) return Add(writer_.Text(format, TextLength(format)));
        return Walk(format);
    }

    // Characters handed over so far.
    int64_t running() const { return running_; }

private:
    static constexpr bool kMessageRules = Writer::kRules == WalkRules::kMessage;
    static constexpr crt::FormatRules kFormatRules = kMessageRules ? crt::FormatRules::kMessage : crt::FormatRules::kStream;

    FormatError Add(int64_t count) {
        if (count < 0) return FormatError::kPieceFailed;
        running_ += count;
        return FormatError::kNone;
    }

    FormatError Walk(NxChar* format);
    FormatError Convert(const crt::FormatSpec& spec, Cell* cell);
    FormatError ConvertObjectText(const crt::FormatSpec& spec, Cell* cell) {
        int64_t length = 0;
        const NxChar* text = StringObjectText(cell, &length);
        if (text == nullptr) return FormatError::kNotStringObject;
        return ConvertText(spec, text, length);
    }
    FormatError ConvertText(const crt::FormatSpec& spec, const NxChar* text, int64_t length);

    Writer& writer_;
    FormatArguments arguments_;
    int64_t running_ = 0;
};

template <typename Writer>
FormatError FormatWalk<Writer>::Walk(NxChar* format) {
    int32_t next = arguments_.next;
    const NxChar* poolEnd = arguments_.pool.text + static_cast<int64_t>(arguments_.pool.max) + 1;
    NxChar* runStart = format;
    NxChar* p = format;
    for (;;) {
        p = FindPercentOrNul(p, poolEnd);  // the literal run up to the next "%"
        if (*p == 0) break;
        if (p[1] == u'%') {  // the run and one "%", in one piece
            if (FormatError error = Add(writer_.Run(runStart, p + 1)); error != FormatError::kNone) return error;
            runStart = p = p + 2;
            continue;
        }
        if (p > runStart) {
            if (FormatError error = Add(writer_.Run(runStart, p)); error != FormatError::kNone) return error;
        }
        if (next >= arguments_.count) return FormatError::kMissingArgument;
        // Each conversion read once, here: "%d" and "%s", the most common,
        // need no reading beyond their letter.
        FormatError error;
        if (p[1] == u'd') {
            const uint64_t integer = IntegerValue(&arguments_.cells[next], callContext.flavour).integer;
            error = Add(writer_.Integer(crt::kPlainDecimalSpec, integer));
            p += 2;
        } else if (p[1] == u's') {
            error = ConvertObjectText(crt::kPlainTextSpec, &arguments_.cells[next]);
            p += 2;
        } else {
            const crt::FormatSpec spec = crt::ParseFormatSpec(kFormatRules, p);
            error = Convert(spec, &arguments_.cells[next]);
            p = const_cast<NxChar*>(spec.letterAt) + 1;
        }
        if (error != FormatError::kNone) return error;
        ++next;
        runStart = p;
    }
    if (p > runStart) {  // ends with the format's own NUL
        if (FormatError error = Add(writer_.Run(runStart, p)); error != FormatError::kNone) return error;
    }
    return next == arguments_.count ? FormatError::kNone : FormatError::kArgumentsLeft;
}

template <typename Writer>
FormatError FormatWalk<Writer>::Convert(const crt::FormatSpec& spec, Cell* cell) {
    const int32_t flavour = callContext.flavour;
    switch (spec.kind) {
        case crt::LetterClass::kInteger:
            return Add(writer_.Integer(spec, IntegerValue(cell, flavour).integer));
        case crt::LetterClass::kFloat: {
            NxChar piece[kPieceCapacity];
            int32_t length = FormatFloatPiece(spec, cell, piece);
            if (length < 0) return FormatError::kPieceFailed;
            return Add(writer_.Text(piece, length));
        }
        case crt::LetterClass::kCharacter:
            return Add(writer_.Piece(spec, CharacterValue(cell, flavour)));
        case crt::LetterClass::kPointer:
            return Add(writer_.Piece(spec, PointerValue(cell)));
        case crt::LetterClass::kObjectText:
            return ConvertObjectText(spec, cell);
        case crt::LetterClass::kPoolText: {
            // A text with no NUL up to the pool's end is refused as an address
            // outside the pool: it could not be read whole.
            int32_t address = ReadInt32(cell, flavour);
            const StringPool& pool = arguments_.pool;
            if (!pool.Contains(address) || !PoolTextEnds(pool, address)) return FormatError::kBadTextAddress;
            return ConvertText(spec, arguments_.pool.text + address, -1);
        }
        case crt::LetterClass::kCount:
            if (!writer_.Settle()) return FormatError::kPieceFailed;
            StoreInteger(cell, running_, flavour);
            return FormatError::kNone;
        default:  // "c", a third digit (message rules), a second flag, the end of the string
            return FormatError::kBadLetter;
    }
}

// "s" of an object text, "S" of a pool text (`length` -1: not measured yet).
template <typename Writer>
FormatError FormatWalk<Writer>::ConvertText(const crt::FormatSpec& spec, const NxChar* text, int64_t length) {
    if constexpr (kMessageRules) {
        if (spec.bare) return Add(writer_.Text(text, length >= 0 ? length : TextLength(text)));  // any length
        if (!IsWidthCharacter(spec.letterAt[-1])) return FormatError::kBadLetter;  // "%-s", "%ls", "%hs"
    }
    if (spec.kind == crt::LetterClass::kObjectText) return Add(writer_.Piece(spec, TextValue(text)));
    // The formatters take the pool text with "s"; the "S" of the format
    // stands as "s" while the piece is made (a text the formatter prints as
    // it stands ends with it).
    crt::FormatSpec asText = spec;
    if (asText.letter == u'S') asText.letter = u's';
    NxChar* letter = const_cast<NxChar*>(spec.letterAt);
    return WithCharacter(letter, u's', [&] { return Add(writer_.Piece(asText, TextValue(text))); });
}

}  // namespace nxio
