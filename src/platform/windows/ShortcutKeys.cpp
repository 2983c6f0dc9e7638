// Windows: the virtual-key codes of the letter keys are 'A'..'Z' in every layout; layouts without
// Latin letters give the codes of the US places.
#include "platform/ShortcutKeys.h"

namespace qv::platform {

char ShortcutLetter(std::uint32_t /*nativeScanCode*/, std::uint32_t nativeVirtualKey) {
    if (nativeVirtualKey >= 'A' && nativeVirtualKey <= 'Z') {
        return static_cast<char>(nativeVirtualKey);
    }
    return 0;
}

} // namespace qv::platform
