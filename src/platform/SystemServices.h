// This system's side of what the core asks of the operating system (core/base/SystemServices.h):
// the kernel's random bytes and files written without following another user's links. A
// library of its own (qv_platform_system), so the command line links it without the display
// servers' libraries.
#pragma once

#include "core/base/SystemServices.h"

#include <cstdint>
#include <span>

namespace qv::platform {

/// Fills `bytes` from the kernel's cryptographic source: getrandom() on Linux, BCryptGenRandom on
/// Windows. Throws Exception naming the system's error when it cannot be read.
void RandomBytes(std::span<std::uint8_t> bytes);

/// This system's services, living as long as the program.
ISystemServices& ThisSystem() noexcept;

/// Gives the core this system's services. Every program calls it first, before any file is
/// written or any salt drawn.
inline void UseThisSystem() noexcept {
    InstallSystemServices(&ThisSystem());
}

} // namespace qv::platform
