// The code page of the text files the program writes for the user (effect scripts).
#pragma once

#include "core/effects/StringListText.h"

namespace qv::platform {

/// The system's 8-bit code page: UTF-8 on Linux. On Windows the ANSI code page: UTF-8 when the
/// system is set to it, otherwise Windows-1252, the only other one the core writes.
TTextCodePage SystemTextCodePage();

} // namespace qv::platform
