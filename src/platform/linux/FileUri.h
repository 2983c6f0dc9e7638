// File URIs for handing local files to other programs.
#pragma once

#include <filesystem>
#include <string>

namespace qv::platform {

/// The file URI of an absolute path (RFC 8089, RFC 3986): every byte other than an unreserved
/// character or "/" is percent-encoded, so spaces, "%", "#", "?", "," and non-ASCII names reach
/// the receiving program unchanged.
std::string FileUri(const std::filesystem::path& absolutePath);

/// A file:// address as a local path, percent escapes decoded: the inverse of FileUri. "" when it
/// is not one, names another machine's file, or holds a NUL (also escaped, %00) or an escaped
/// "/" (%2F), which would make the path end or branch where the address does not.
std::string LocalPathOfUri(const std::string& uri);

} // namespace qv::platform
