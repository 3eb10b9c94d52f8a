// The operations of the host engine and of the data-object library, bound by
// NxDll32W at load time, and the data-type ids fetched by name.
#pragma once

#include <cstdint>

#include "nxio/abi.h"

namespace nxio {

struct HostOperations {
    NxUnusedOperation GetRunErr;
    NxTestRunErr TestRunErr;
    NxSetRunErr SetRunErr;
    NxUnusedOperation RealCom;
    NxUnusedOperation RealCal;
    NxSetFunction SetFunction;
    NxSetConst SetConst;
    NxDeleteConstOrFunction DeleteConstOrFunction;
    NxGetForStr GetForStr;
    NxInsertKey InsertKey;
    NxSearchKey SearchKey;
    NxUnusedOperation DeleteKey;
    NxExMsgWithNuvexa ExMsgWithNuvexa;
};

struct DataOperations {
    NxRegNxDataType RegNxDataType;
    NxIsNxData IsNxData;
    NxNewNxDataArray NewNxDataArray;
    NxDelNxDataArray DelNxDataArray;
};

// The 25 data types whose ids are fetched at load, in fetch order.
enum DataType : int {
    kInt8, kUint8, kInt16, kUint16, kWchar, kInt32, kUint32, kInt64, kUint64,
    kReal32, kReal64, kComplex,
    kInt8Array, kUint8Array, kInt16Array, kUint16Array, kWcharArray, kInt32Array,
    kUint32Array, kInt64Array, kUint64Array, kReal32Array, kReal64Array, kComplexArray,
    kClass,
    kDataTypeCount
};

extern HostOperations host;
extern DataOperations data;
extern int32_t dataTypeIds[kDataTypeCount];

// The id of "wchar_s", the type of string objects.
inline int32_t StringTypeId() { return dataTypeIds[kWcharArray]; }

}  // namespace nxio
