// GetProcAddress and MessageBoxW, the facilities the entry uses at load time.
#include <windows.h>

#include "platform/platform.h"

namespace nxio::platform {

void* FindHostOperation(void* hostModule, const char* name) {
    if (hostModule == nullptr) return nullptr;
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(hostModule), name));
}

namespace {

// Test seam. A test program that must not open windows (the suite runs under
// Wine, with nobody to press OK) exports this function from its own
// executable; the box then goes to it instead of to MessageBoxW, with the
// owner that the box would have had. A host engine exports no such name, so
// for a real host the module always shows the modal box. Looked up on every
// box: boxes appear only while loading, and only on failures.
using MessageBoxSeam = void(__cdecl*)(const wchar_t* text, const wchar_t* caption, uint32_t style, HWND owner);
constexpr char kMessageBoxSeamName[] = "NxIOTestMessageBox";

MessageBoxSeam FindMessageBoxSeam() {
    HMODULE program = GetModuleHandleW(nullptr);
    return reinterpret_cast<MessageBoxSeam>(
        reinterpret_cast<void*>(GetProcAddress(program, kMessageBoxSeamName)));
}

}  // namespace

void ShowMessageBox(const NxChar* text, const NxChar* caption, uint32_t style, bool ownedByFocusWindow) {
    HWND owner = ownedByFocusWindow ? GetFocus() : nullptr;
    if (MessageBoxSeam seam = FindMessageBoxSeam()) {
        seam(text, caption, style, owner);
        return;
    }
    MessageBoxW(owner, text, caption, style | MB_OK);
}

}  // namespace nxio::platform
