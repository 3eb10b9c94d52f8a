/*
 * Registers a function with the host that carries out the host operations a plan names, so that
 * their cost can be timed apart from the module. RegisterFloorFunction finds the entry points and
 * has to succeed before any call; FloorCall then puts a plan in force and returns the call, and
 * the host enters FloorFunction, which follows that plan. The plan is shared by the whole file: a
 * later FloorCall also changes what calls returned earlier will do.
 */
#include "floor.h"

#include <utility>

namespace nxbench {

namespace {

// The host's operations, found as the module finds them.
struct HostOperations {
    NxSearchKey searchKey = nullptr;
    NxInsertKey insertKey = nullptr;
    NxGetForStr getForStr = nullptr;
    NxIsNxData isNxData = nullptr;
};
HostOperations hostOps;

// The plan in force, with its pieces as NUL-terminated NxChar texts.
struct ActivePlan {
    // Borrowed, and null until the first FloorCall; FloorFunction dereferences it unchecked.
    const FloorPlan* plan = nullptr;
    // Converted ahead of time in FloorCall, so that no copying or allocation of pieces falls into
    // the timed call.
    std::vector<std::vector<NxChar>> pieces;
};
ActivePlan active;

int32_t NX_CDECL FloorOutput(const NxChar*) { return 0; }

int64_t NX_CDECL FloorFunction(int32_t, int64_t* cells, void* callHandle) {
    const FloorPlan& plan = *active.plan;
    void* saved = nullptr;
    int32_t flag = 1;
    // The swap comes before the lookup, as the engine's lookup runs with the replacement in place;
    // `saved` keeps the previous entry for the restore at the end.
    if (plan.messageSwap) {
        saved = hostOps.searchKey("NxMessage", 9, NX_KEY_MESSAGE);
        hostOps.insertKey("NxMessage", 9, NX_KEY_MESSAGE, reinterpret_cast<void*>(&FloorOutput), nullptr, &flag);
    }
    auto output = plan.messageLookup
                      ? reinterpret_cast<NxOutputFunction>(hostOps.searchKey("NxMessage", 9, NX_KEY_MESSAGE))
                      : nullptr;
    if (plan.pool) {
        NxChar* text = nullptr;
        int32_t min = 0, max = -1;
        hostOps.getForStr(callHandle, &text, &min, &max);
        benchmark::DoNotOptimize(text);
    }
    for (int index : plan.objectCells) {
        int32_t type = 0;
        // The host takes a handle as two 32-bit halves, low half first: 0x0000000500000002 is
        // passed as 2 and 5.
        auto handle = static_cast<uint64_t>(cells[index]);
        hostOps.isNxData(static_cast<uint32_t>(handle), static_cast<uint32_t>(handle >> 32), &type);
        benchmark::DoNotOptimize(type);
    }
    // io::sprintf hands its pieces to its own appender, not to the host.
    if (output != nullptr && !plan.messageSwap) {
        for (const std::vector<NxChar>& piece : active.pieces) output(piece.data());
    }
    if (plan.messageSwap) hostOps.insertKey("NxMessage", 9, NX_KEY_MESSAGE, saved, nullptr, &flag);
    return plan.result;
}

template <typename Pointer>
bool Resolve(Pointer* pointer, void* address) {
    *pointer = reinterpret_cast<Pointer>(address);
    return address != nullptr;
}

}  // namespace

bool RegisterFloorFunction() {
    void* own = nxhost::OwnHandle();
    NxSetFunction setFunction = nullptr;
    bool found = Resolve(&setFunction, nxhost::FindSymbol(own, "SetFunction")) &&
                 Resolve(&hostOps.searchKey, nxhost::FindSymbol(own, "SearchKey")) &&
                 Resolve(&hostOps.insertKey, nxhost::FindSymbol(own, "InsertKey")) &&
                 Resolve(&hostOps.getForStr, nxhost::FindSymbol(own, "GetForStr"));
    if (!found) return false;
    // Comes after the other lookups because it goes through searchKey, which must be resolved by
    // then.
    if (!Resolve(&hostOps.isNxData, hostOps.searchKey("IsNxData", 8, NX_KEY_DATA_LIBRARY))) return false;
    static NxChar name[] = {'b', 'e', 'n', 'c', 'h', ':', ':', 'f', 'l', 'o', 'o', 'r', 0};
    return setFunction(NX_KIND_INTEGER_FUNCTION, name, reinterpret_cast<void*>(&FloorFunction), -1) == 0;
}

ScriptCall FloorCall(const FloorPlan& plan, std::vector<int64_t> cells) {
    active.plan = &plan;
    active.pieces.clear();
    for (const Text& piece : plan.pieces) {
        // Text carries its own length, while the output function gets only a pointer, hence the
        // terminating 0 added to each copy.
        std::vector<NxChar> text(piece.begin(), piece.end());
        text.push_back(0);
        active.pieces.push_back(std::move(text));
    }
    return ScriptCall{u"bench::floor", std::move(cells)};
}

void RunFloor(benchmark::State& state, const FloorPlan& plan, std::vector<int64_t> cells) {
    ScriptCall floor = FloorCall(plan, std::move(cells));
    for (auto _ : state) {
        if (!Expect(state, "the host floor's stand-in", floor(), plan.result)) break;
    }
}

}  // namespace nxbench
