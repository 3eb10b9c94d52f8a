// Why the module refused to initialise, in words a host author can act on.
// The module itself says nothing when a host operation is missing (it only
// returns 0), so the host looks at what it handed over.
#pragma once

#include <cstdint>
#include <string>

namespace nxhost {

// What is wrong with the host that the module would refuse: the first of the
// 13 operations, in the module's lookup order, that `hostModule` does not
// export ("TestRunErr not found: link the host with -rdynamic or pass a
// handle that exports it"), or else the first data-object library key missing
// from the key table. Empty when nothing is missing.
std::string DiagnoseRefusal(void* hostModule);

// Called by Initialise with the entry's result: keeps the reason of a refusal.
void NoteInitialisation(int32_t result, void* hostModule);

// After a refused Initialise: "NxDll32W refused to initialise", followed by
// ": " and DiagnoseRefusal's finding when it has one. Empty after a
// successful Initialise and before the first.
std::string RefusalReason();

}  // namespace nxhost
