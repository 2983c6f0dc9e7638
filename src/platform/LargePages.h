// Picture-sized blocks in large pages where the system offers them: it then maps and clears them
// 2 MiB at a time instead of faulting in every 4 KiB page, which costs a whole-picture command
// more than its work.
#pragma once

namespace qv::platform {

/// Installs the advice for every picture-sized block the core allocates from now on (nothing
/// where the system has no such advice).
void UseLargePagesForPictures() noexcept;

} // namespace qv::platform
