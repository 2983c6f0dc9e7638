// File paths on Linux are bytes: the 8-bit variant of the guard is the guard itself.
#include "platform/UCheckPrevious.h"

namespace qv::platform {

bool CheckPreviousInstanceAnsi(TWindowHandle appWindow, int maxInstances, const std::string& key) {
    return CheckPreviousInstance(appWindow, maxInstances, key);
}

} // namespace qv::platform
