// Paths given on the command line as UTF-8 text, the same on every system.
#pragma once

#include <filesystem>
#include <string_view>

namespace qv::cli {

/// A path given as UTF-8 text on the command line. Built from UTF-8 explicitly: the narrow
/// constructor would read the text in the ANSI code page on Windows.
std::filesystem::path PathArgument(std::string_view text);

} // namespace qv::cli
