#include "platform/LargePages.h"

namespace qv::platform {

// Large pages on Windows need a privilege that ordinary users lack: blocks stay as they are.
void UseLargePagesForPictures() noexcept {}

} // namespace qv::platform
