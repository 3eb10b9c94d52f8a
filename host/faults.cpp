// The faults of a hostile host (nxhost.h): InsertKey refusing from some call
// on and GetForStr giving a pool that is not the call's. They live apart from
// the host operations, which only test a flag, so that the code of the
// operations that run on every call stays as it is.
#include "engine_state.h"

namespace nxhost {

void RefuseInsertKeyFrom(int32_t call) {
    engine().refuseInsertKeyFrom = call > 0 ? call : 0;
    engine().insertKeyCalls = 0;
}

void SetPoolFault(PoolFault fault) { engine().poolFault = fault; }

bool RefusesInsertKey(Engine& e) { return ++e.insertKeyCalls >= e.refuseInsertKeyFrom; }

void GiveFaultyPool(PoolFault fault, Pool& real, NxChar** pool, int32_t* min, int32_t* max) {
    switch (fault) {
        case PoolFault::kNullPool:
            *pool = nullptr;
            *min = real.min();
            *max = real.max();
            break;
        case PoolFault::kEmptyRange:
            *pool = real.data();
            *min = 0;
            *max = -1;
            break;
        case PoolFault::kInvertedRange:
            *pool = real.data();
            *min = real.max();
            *max = real.min();
            break;
        case PoolFault::kNone:  // GetForStr hands the call's pool itself
        case PoolFault::kNothing:
            break;
    }
}

}  // namespace nxhost
