// Whole-file reading and crash-safe whole-file writing.
#pragma once

#include "core/base/SystemServices.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>
#include <vector>

namespace qv {

/// A file opened for reading piece by piece, so a decoder can read pixel data straight into the
/// memory that keeps it. Errors are EFileError with the same texts as ReadFileBytes.
class TInputFile {
public:
    explicit TInputFile(const std::filesystem::path& path);

    [[nodiscard]] std::uint64_t Size() const noexcept { return fSize; }
    /// Reads `count` bytes from `offset`; the file must hold them.
    void ReadAt(std::uint64_t offset, void* target, std::size_t count);

private:
    std::filesystem::path fPath;
    std::ifstream fIn;
    std::uint64_t fSize = 0;
};

/// Reads a whole file. Throws EFileError "Cannot open file "<path>". <reason>" when it cannot be
/// opened or read.
std::vector<std::uint8_t> ReadFileBytes(const std::filesystem::path& path);

/// Writes `bytes` to `path` so that the file is either the old one or the complete new one, through
/// the installed system services (ISystemServices::WriteFileAtomically): a temporary file in the
/// same folder, private until it has its final mode, synced and renamed over the target. A link
/// at `path` is replaced, not followed, unless `links` says otherwise. The new file never has
/// execute bits; a replaced file's other permissions are kept. Throws EFileError "Cannot create
/// file "<path>". <reason>" on failure, leaving any existing file untouched and no temporary file
/// behind.
void WriteFileAtomically(const std::filesystem::path& path, std::span<const std::uint8_t> bytes,
                         TLinkRule links = TLinkRule::Replace);

/// As WriteFileAtomically, for a writer that produces the file's contents into a stream-like sink.
/// `produce` receives an append function; if it throws, nothing is written and the error passes.
void WriteFileAtomically(const std::filesystem::path& path, const TFileProducer& produce,
                         TLinkRule links = TLinkRule::Replace);

/// The path as UTF-8 text, for messages.
std::string PathText(const std::filesystem::path& path);

} // namespace qv
