// What the rest of the host needs from the data-object library: the library
// is a separate part of the system, which the engine publishes in the key
// table and which answers the module's questions about built-in types. Its
// C++ side for programs (data::NewString, data::Destroy ...) is in nxhost.h.
#pragma once

#include <cstdint>

#include "internal.h"
#include "key_table.h"
#include "nxhost.h"

namespace nxhost {
namespace data {

// Puts the library's four operations that `options` publish into the key
// table, under their names and the type NX_KEY_DATA_LIBRARY.
NXHOST_INTERNAL void Publish(KeyTable& keys, const DataLibraryOptions& options);
// Forgets the registered types and the refusals (call DestroyAll first, so
// that the destruction callbacks of registered types still run).
NXHOST_INTERNAL void ResetLibrary();
// The id of the built-in type `name`, at an address that stays valid (what
// ExMsgWithNuvexa(7, name) hands the module); null for no built-in type.
NXHOST_INTERNAL int32_t* BuiltInTypeIdAddress(const Text& name);

// SetLeaveObjectsAtShutdown: whether it is set, and the types given back
// while it was, whose callbacks no object may run once the module that
// registered them is unloaded.
NXHOST_INTERNAL bool LeavesObjectsAtShutdown();
NXHOST_INTERNAL void AbandonReturnedTypes();

}  // namespace data
}  // namespace nxhost
