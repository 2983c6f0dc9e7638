// The magnifier's own small settings file: what the desktop allowed it to see, kept between
// runs so that a Wayland desktop asks the user only once.
#pragma once

#include <filesystem>
#include <string>

namespace qv {

/// The screen cast's restore token in `file` ([ScreenCast] RestoreToken); "" when the file or
/// the key is missing or the file cannot be read.
std::string ReadScreenCastToken(const std::filesystem::path& file);

/// Stores the token in `file`, keeping everything else in it; the file is replaced whole, so a
/// failed write leaves the old one. Returns false when it cannot be written.
bool WriteScreenCastToken(const std::filesystem::path& file, const std::string& token);

} // namespace qv
