// The wide setlocale of the Windows run time.
#include <clocale>
#include <cwchar>

#include "platform/platform.h"

namespace nxio::platform {

const NxChar* SetLocale(int32_t category, const NxChar* name, int32_t, int64_t* chosenLength) {
    // The module's categories 0..5 are the run time's own LC_ALL .. LC_TIME.
    static_assert(LC_ALL == 0 && LC_COLLATE == 1 && LC_CTYPE == 2 && LC_MONETARY == 3 && LC_NUMERIC == 4 &&
                      LC_TIME == 5,
                  "the run time numbers its locale categories 0..5");
    const NxChar* chosen = _wsetlocale(category, name);
    if (chosen != nullptr) *chosenLength = static_cast<int64_t>(wcslen(chosen));  // the run time's own string
    return chosen;
}

}  // namespace nxio::platform
