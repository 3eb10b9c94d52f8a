// Stand-ins for swscanf and fwscanf: the module's own scanner over 16-bit
// text, in the current locale's decimal point.
#include "platform/platform.h"
#include "platform/portable/scan.h"

namespace nxio::platform {

int ScanText(const NxChar* source, const NxChar* format, void* const* targets, int targetCount) {
    portable::TextSource text{source, 0};
    return portable::ScanUnits(portable::TextReader(&text), format, targets, targetCount,
                               portable::LocaleDecimalPoint());
}

int ScanStream(FILE* stream, bool binaryMode, const NxChar* format, void* const* targets, int targetCount) {
    portable::StreamSource source;
    portable::OpenStreamSource(&source, stream, binaryMode);
    int result = portable::ScanUnits(portable::StreamReader(&source), format, targets, targetCount,
                                     portable::LocaleDecimalPoint());
    portable::CloseStreamSource(&source);
    return result;
}

}  // namespace nxio::platform
