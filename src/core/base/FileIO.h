// Whole-file reading and crash-safe whole-file writing.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace qv {

/// Reads a whole file. Throws EFileError "Cannot open file "<path>". <reason>" when it cannot be
/// opened or read.
std::vector<std::uint8_t> ReadFileBytes(const std::filesystem::path& path);

/// Writes `bytes` to `path` so that the file is either the old one or the complete new one: the
/// data go to a temporary file in the same folder, are flushed, and the temporary file is renamed
/// over the target. A symbolic link is followed: the file it names is replaced and the link stays;
/// the replaced file's permissions are kept. Throws EFileError "Cannot create file "<path>".
/// <reason>" on failure, leaving any existing file untouched and no temporary file behind.
void WriteFileAtomically(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);

/// As WriteFileAtomically, for a writer that produces the file's contents into a stream-like sink.
/// `produce` receives an append function; if it throws, nothing is written and the error passes.
void WriteFileAtomically(
    const std::filesystem::path& path,
    const std::function<void(const std::function<void(const void*, std::size_t)>&)>& produce);

/// The path as UTF-8 text, for messages.
std::string PathText(const std::filesystem::path& path);

} // namespace qv
