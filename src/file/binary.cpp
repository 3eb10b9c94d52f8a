// io::fwrite and io::fread: raw bytes between the stream of an io::file and a
// data object, a single integer of 1, 2, 4 or 8 bytes, or text in the string
// pool. Nothing but the data itself travels: no header, length, terminator or
// byte-order mark, and nothing is converted.
#include <cstddef>
#include <cstdint>

#include "core/error_catalogue.h"
#include "core/script_functions.h"
#include "core/text.h"
#include "file/file_object.h"

namespace nxio {

namespace {

enum class Direction { kWrite, kRead };

using errors::BinaryError;

// Bytes per element of the data types that the two functions move, looked up
// in this order; the first entry whose id matches decides.
struct ElementSize {
    DataType type;
    bool array;
    int32_t bytes;
};
constexpr ElementSize kElementSizes[] = {
    {kInt8, false, 1},        {kUint8, false, 1},        {kInt16, false, 2},        {kUint16, false, 2},
    {kWchar, false, 2},       {kInt32, false, 4},        {kUint32, false, 4},       {kReal32, false, 4},
    {kInt64, false, 8},       {kUint64, false, 8},       {kReal64, false, 8},       {kComplex, false, 16},
    {kInt8Array, true, 1},    {kUint8Array, true, 1},    {kInt16Array, true, 2},    {kUint16Array, true, 2},
    {kWcharArray, true, 2},   {kInt32Array, true, 4},    {kUint32Array, true, 4},   {kReal32Array, true, 4},
    {kInt64Array, true, 8},   {kUint64Array, true, 8},   {kReal64Array, true, 8},   {kComplexArray, true, 16},
};

const ElementSize* FindElementSize(int32_t type) {
    // 0 is what IsNxData yields for no object, and the id of a type that the
    // data-object library did not know at load: neither may match.
    if (type == 0) return nullptr;
    for (const ElementSize& entry : kElementSizes) {
        if (dataTypeIds[entry.type] == type) return &entry;
    }
    return nullptr;
}

// One call in progress, with what its error reports need.
struct BinaryCall {
    Direction direction;
    int64_t argumentCount;
    Cell* cells;
    void* callHandle;
    FileObject* file;
    bool valueStored;  // the value form has overwritten cells[3]

    int64_t Fail(BinaryError code) const {
        NxChar* name = direction == Direction::kWrite ? names::fwriteInteger : names::freadInteger;
        ReportError(kInteger, name, errors::Code(code), callHandle);
        return 0;
    }

    // The one fwrite or fread of the call; its count of complete items is the
    // result, a short count being no error of the module. A write that leaves
    // the stream's error indicator set counts 0: fwrite's own count may
    // include bytes that sat in the buffer when a flush failed and were
    // dropped, and which items reached the file is not known.
    int64_t Move(void* buffer, size_t itemSize, size_t itemCount) const {
        if (direction == Direction::kRead) {
            return static_cast<int64_t>(static_cast<uint64_t>(std::fread(buffer, itemSize, itemCount, file->stream)));
        }
        size_t moved = std::fwrite(buffer, itemSize, itemCount, file->stream);
        if (NoteStreamError(file)) return 0;
        return static_cast<int64_t>(static_cast<uint64_t>(moved));
    }
};

bool IsValueSize(int64_t sizeCode) { return sizeCode == 1 || sizeCode == 2 || sizeCode == 4 || sizeCode == 8; }

// Object form: a scalar is moved whole as bytes, an array as elements, all of
// them or the first `count` (third argument) when that lies in 1..elements.
int64_t ObjectForm(BinaryCall& call) {
    Cell* object = &call.cells[1];
    const ElementSize* size = FindElementSize(ObjectType(object));
    if (size == nullptr) return call.Fail(BinaryError::kBadObject);
    if (!size->array) {
        if (call.argumentCount > 2) return call.Fail(BinaryError::kWrongArgumentCount);
        return call.Move(ObjectRecord<unsigned char>(object), 1, static_cast<size_t>(size->bytes));
    }
    if (call.argumentCount > 3) return call.Fail(BinaryError::kWrongArgumentCount);
    NxArrayRecord* array = ObjectRecord<NxArrayRecord>(object);
    const int32_t elements = array->header[1] > 0 ? array->header[1] : 0;
    int64_t items = elements;
    if (call.argumentCount == 3) {
        const int64_t count = call.cells[2];
        if (count >= 1 && count <= elements) items = count;
    }
    // The bytes to move, in 64 bits: fwrite and fread multiply the two in a
    // size_t, so a count from a header that claims more than any block can
    // hold would wrap to a few bytes, move those and count every item. No
    // block of this process is larger than PTRDIFF_MAX bytes.
    if (items > static_cast<int64_t>(PTRDIFF_MAX) / size->bytes) return call.Fail(BinaryError::kBadSizeCode);
    return call.Move(array->data, static_cast<size_t>(size->bytes), static_cast<size_t>(items));
}

// Value form: one integer of sizeCode bytes, little-endian, from or into the
// fourth cell. A read fills a scratch integer loaded with the cell's current
// low bytes, so bytes not read keep the former value's bytes, and the cell
// takes the result widened: size 1 and 4 with sign, 2 without, 8 whole.
int64_t ValueForm(BinaryCall& call, int32_t sizeCode) {
    unsigned char bytes[8];
    const uint64_t former = static_cast<uint64_t>(call.cells[3]);
    for (int i = 0; i < sizeCode; ++i) bytes[i] = static_cast<unsigned char>(former >> (8 * i));
    const int64_t moved = call.Move(bytes, static_cast<size_t>(sizeCode), 1);
    if (call.direction == Direction::kRead) {
        uint64_t value = 0;
        for (int i = 0; i < sizeCode; ++i) value |= static_cast<uint64_t>(bytes[i]) << (8 * i);
        switch (sizeCode) {
            case 1: call.cells[3] = static_cast<int8_t>(value); break;
            case 2: call.cells[3] = static_cast<uint16_t>(value); break;
            case 4: call.cells[3] = static_cast<int32_t>(value); break;
            default: call.cells[3] = static_cast<int64_t>(value); break;
        }
        call.valueStored = true;
    }
    return moved;
}

// Text form of io::fwrite: the pool's text at the fourth argument, up to its
// NUL, as UTF-16 units; a text that reaches the pool's end without a NUL is
// written as far as the pool goes.
int64_t WriteText(BinaryCall& call) {
    StringPool pool = GetStringPool(call.callHandle);
    const int64_t address = call.cells[3];
    if (address < pool.min || address > pool.max) return call.Fail(BinaryError::kBadText);
    const int64_t measured = PoolTextLength(pool, static_cast<int32_t>(address));
    const int64_t length = measured >= 0 ? measured : static_cast<int64_t>(pool.max) - address + 1;
    return call.Move(pool.text + address, sizeof(NxChar), static_cast<size_t>(length));
}

// Text form of io::fread: `count` units into the pool at the fourth argument,
// then a NUL right after the requested count, whatever was read.
int64_t ReadText(BinaryCall& call) {
    StringPool pool = GetStringPool(call.callHandle);
    const int64_t address = call.cells[3];
    const int64_t count = call.cells[4];
    // address + count <= max, compared without forming a sum that could
    // overflow. A negative count is refused too: it would reach fread as a
    // huge unsigned count (possible only with a pool whose min is negative).
    if (address < pool.min || address > pool.max || count < pool.min || count < 0 || count > pool.max - address)
        return call.Fail(BinaryError::kBadText);
    NxChar* target = pool.text + address;
    const int64_t moved = call.Move(target, sizeof(NxChar), static_cast<size_t>(count));
    target[count] = 0;
    return moved;
}

int64_t WriteWithoutObject(BinaryCall& call) {
    if (call.argumentCount != 4) return call.Fail(BinaryError::kWrongArgumentCount);  // before the size code is looked at
    const int64_t sizeCode = call.cells[2];
    if (sizeCode == 0) return WriteText(call);
    if (IsValueSize(sizeCode)) return ValueForm(call, static_cast<int32_t>(sizeCode));
    return call.Fail(BinaryError::kBadSizeCode);
}

int64_t ReadWithoutObject(BinaryCall& call) {
    if (call.argumentCount == 2) return call.Fail(BinaryError::kWrongArgumentCount);
    const int64_t sizeCode = call.cells[2];  // decides how many arguments are needed
    if (sizeCode == 0) return call.argumentCount == 5 ? ReadText(call) : call.Fail(BinaryError::kWrongArgumentCount);
    if (IsValueSize(sizeCode)) {
        return call.argumentCount == 4 ? ValueForm(call, static_cast<int32_t>(sizeCode)) : call.Fail(BinaryError::kWrongArgumentCount);
    }
    return call.Fail(BinaryError::kBadSizeCode);
}

// The integer routine of both functions. The checks come in this order, so a
// call reports the first failure it meets: argument count, file, open stream,
// then the form's own tests.
int64_t Transfer(Direction direction, int32_t n, Cell* cells, void* callHandle, bool* valueStored) {
    BinaryCall call{direction, static_cast<int64_t>(n) + 1, cells, callHandle, nullptr, false};
    if (valueStored != nullptr) *valueStored = false;
    if (call.argumentCount < 2) return call.Fail(BinaryError::kTooFewArguments);
    FileObject* file = FileArgument(&cells[0]);
    if (file == nullptr) return call.Fail(BinaryError::kNotFile);
    if (file->stream == nullptr) return call.Fail(BinaryError::kFileClosed);
    call.file = file;
    int64_t result;
    if (CellBits(&cells[1]) != 0) result = ObjectForm(call);  // any non-zero bits: a data-object handle
    else if (direction == Direction::kWrite) result = WriteWithoutObject(call);
    else result = ReadWithoutObject(call);
    if (valueStored != nullptr) *valueStored = call.valueStored;
    return result;
}

// The real flavour converts the cells the caller supplied and runs the integer
// routine. File and object handles travel bit for bit (so only +0.0 selects
// the value and text forms); the size code or count is truncated to 64 bits.
// Then, by form: a value of size 1, 2 or 4 is truncated to an integer whose
// low bytes are moved, a value of size 8 moves the double's own 8 bytes, and
// the text forms read their address and count as every real-flavour address
// is read. The integer routine reads at most five cells, and only the ones
// its argument count vouches for, so converting the first five is enough;
// a call with more arguments than its form takes is refused there.
double TransferReal(Direction direction, int32_t n, double* cells, void* callHandle) {
    const int64_t count = static_cast<int64_t>(n) + 1;
    if (count < 2) return static_cast<double>(Transfer(direction, n, nullptr, callHandle, nullptr));
    const Cell* raw = reinterpret_cast<const Cell*>(cells);
    Cell converted[5] = {};
    for (int64_t i = 0; i < count && i < 5; ++i) converted[i] = static_cast<Cell>(CellBits(&raw[i]));
    if (count >= 3) converted[2] = TruncateToInt64(cells[2]);
    const bool withoutObject = converted[1] == 0;
    const int64_t sizeCode = converted[2];
    if (withoutObject && count >= 4) {
        if (sizeCode == 0) {
            converted[3] = TruncateToInt32(cells[3]);
            if (count >= 5) converted[4] = TruncateToInt32(cells[4]);
        } else if (sizeCode != 8) {
            converted[3] = TruncateToInt64(cells[3]);
        }
    }
    bool valueStored = false;
    const int64_t result = Transfer(direction, n, converted, callHandle, &valueStored);
    if (valueStored) {
        // The value read reaches the caller: the double itself for size 8,
        // the widened integer as a number for the others.
        cells[3] = sizeCode == 8 ? CellAsDouble(&converted[3]) : static_cast<double>(converted[3]);
    }
    return static_cast<double>(result);
}

}  // namespace

int64_t NX_CDECL FwriteInteger(int32_t n, int64_t* cells, void* callHandle) {
    return Transfer(Direction::kWrite, n, cells, callHandle, nullptr);
}

double NX_CDECL FwriteReal(int32_t n, double* cells, void* callHandle) {
    return TransferReal(Direction::kWrite, n, cells, callHandle);
}

int64_t NX_CDECL FreadInteger(int32_t n, int64_t* cells, void* callHandle) {
    return Transfer(Direction::kRead, n, cells, callHandle, nullptr);
}

double NX_CDECL FreadReal(int32_t n, double* cells, void* callHandle) {
    return TransferReal(Direction::kRead, n, cells, callHandle);
}

}  // namespace nxio
