/*
 * Reads whole files into memory or piece by piece, and hands writes on to the installed system
 * services. ReadFileBytes looks at the kind of file first: a pipe or device is read until it ends,
 * while everything else goes through TInputFile, which learns the size on opening and then serves
 * reads at given offsets. Failures on the reading side become EFileError with the path and a
 * reason taken from errno, so errno is cleared before the stream calls it should describe.
 */
#include "core/base/FileIO.h"

#include "core/base/Exception.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <system_error>

namespace qv {

namespace fs = std::filesystem;

std::string PathText(const fs::path& path) {
    // In C++20 u8string holds char8_t, so the bytes are copied into a plain string through a cast,
    // with their number unchanged.
    const auto text = path.u8string();
    return {reinterpret_cast<const char*>(text.data()), text.size()};
}

namespace {

std::string Reason() {
    const int code = errno;
    return code != 0 ? std::string(std::strerror(code)) : std::string("Input/output error");
}

} // namespace

TInputFile::TInputFile(const fs::path& path)
    : fPath(path) {
    errno = 0;
    fIn.open(path, std::ios::binary);
    std::error_code ec;
    // On some platforms a directory opens like a file, so it is tested for separately and gets its
    // own reason.
    if (!fIn || fs::is_directory(path, ec)) {
        throw EFileError("Cannot open file \"" + PathText(path) + "\". " +
                         (fs::is_directory(path, ec) ? std::string("Is a directory") : Reason()));
    }
    fIn.seekg(0, std::ios::end);
    const auto end = fIn.tellg();
    fIn.seekg(0, std::ios::beg);
    if (end < 0 || !fIn) {
        throw EFileError("Cannot read file \"" + PathText(path) + "\". " + Reason());
    }
    fSize = static_cast<std::uint64_t>(end);
}

void TInputFile::ReadAt(std::uint64_t offset, void* target, std::size_t count) {
    errno = 0;
    fIn.seekg(static_cast<std::streamoff>(offset), std::ios::beg);
    fIn.read(static_cast<char*>(target), static_cast<std::streamsize>(count));
    // A short read counts as a failure, so the caller never goes on with a partly filled target.
    if (!fIn || static_cast<std::size_t>(fIn.gcount()) != count) {
        throw EFileError("Cannot read file \"" + PathText(fPath) + "\". " + Reason());
    }
}

namespace {

// Pipes and devices report no size: read them until they end.
std::vector<std::uint8_t> ReadStreamBytes(const fs::path& path) {
    errno = 0;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw EFileError("Cannot open file \"" + PathText(path) + "\". " + Reason());
    }
    std::vector<std::uint8_t> bytes;
    char buffer[1 << 16];
    // The last read usually comes up short and fails, yet its bytes count: 70000 bytes arrive as
    // 65536, then 4464 through gcount, and the next read yields 0 and ends the loop.
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        bytes.insert(bytes.end(), buffer, buffer + in.gcount());
    }
    if (in.bad()) {
        throw EFileError("Cannot read file \"" + PathText(path) + "\". " + Reason());
    }
    return bytes;
}

} // namespace

std::vector<std::uint8_t> ReadFileBytes(const fs::path& path) {
    std::error_code ec;
    const auto status = fs::status(path, ec);
    // A missing file or a directory falls through to TInputFile, which raises the fitting error.
    if (!ec && fs::exists(status) && !fs::is_regular_file(status) && !fs::is_directory(status)) {
        return ReadStreamBytes(path);
    }
    TInputFile file(path);
    // Checked before the cast to size_t below, which could otherwise cut off a large size.
    if (file.Size() > std::vector<std::uint8_t>().max_size()) {
        throw EFileError("Cannot read file \"" + PathText(path) + "\". File too large");
    }
    // One read of the size the file reports; a file that grows meanwhile is read as it was.
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(file.Size()));
    if (!bytes.empty()) {
        file.ReadAt(0, bytes.data(), bytes.size());
    }
    return bytes;
}

void WriteFileAtomically(const fs::path& path, const TFileProducer& produce, TLinkRule links) {
    SystemServices().WriteFileAtomically(path, links, produce);
}

void WriteFileAtomically(const fs::path& path, std::span<const std::uint8_t> bytes,
                         TLinkRule links) {
    WriteFileAtomically(
        path, [bytes](const TFileAppend& append) { append(bytes.data(), bytes.size()); }, links);
}

} // namespace qv
