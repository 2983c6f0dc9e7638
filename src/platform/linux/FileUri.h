// File URIs for handing local files to other programs.
#pragma once

#include <filesystem>
#include <string>

namespace qv::platform {

/// The file URI of an absolute path (RFC 8089, RFC 3986): every byte other than an unreserved
/// character or "/" is percent-encoded, so spaces, "%", "#", "?", "," and non-ASCII names reach
/// the receiving program unchanged.
std::string FileUri(const std::filesystem::path& absolutePath);

} // namespace qv::platform
