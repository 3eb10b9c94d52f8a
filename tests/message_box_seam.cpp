// Windows only: the module's message-box seam (src/platform/windows/binding.cpp).
// The module gives its load-time boxes to this export of the program instead
// of MessageBoxW, so the suite never opens a window that nobody can close.
// A box becomes the line that the POSIX build writes to standard error
// (caption, ": ", text), so the same tests check both builds; the styles and
// owners are kept for the tests that look at them.
#include <windows.h>

#include <cstdio>
#include <string>

#include "message_box_seam.h"
#include "nxhost.h"

namespace nxtest {

std::vector<ShownMessageBox>& ShownMessageBoxes() {
    static std::vector<ShownMessageBox> boxes;
    return boxes;
}

}  // namespace nxtest

extern "C" __declspec(dllexport) void __cdecl NxIOTestMessageBox(const wchar_t* text, const wchar_t* caption,
                                                                  uint32_t style, HWND owner) {
    auto toText = [](const wchar_t* s) { return nxhost::Text(reinterpret_cast<const char16_t*>(s)); };
    nxtest::ShownMessageBoxes().push_back({toText(text), toText(caption), style, owner});
    std::string line = nxhost::ToUtf8(toText(caption)) + ": " + nxhost::ToUtf8(toText(text)) + "\n";
    std::fputs(line.c_str(), stderr);
    std::fflush(stderr);
}
