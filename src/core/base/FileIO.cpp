#include "core/base/FileIO.h"

#include "core/base/Exception.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <random>
#include <system_error>

namespace qv {

namespace fs = std::filesystem;

std::string PathText(const fs::path& path) {
    const auto text = path.u8string();
    return {reinterpret_cast<const char*>(text.data()), text.size()};
}

namespace {

std::string Reason() {
    const int code = errno;
    return code != 0 ? std::string(std::strerror(code)) : std::string("Input/output error");
}

[[noreturn]] void ThrowCannotCreate(const fs::path& path, const std::string& reason) {
    throw EFileError("Cannot create file \"" + PathText(path) + "\". " + reason);
}

// Follows symbolic links to the file they finally name (a dangling link names its target), so a
// linked settings file keeps its link and the file behind it is the one replaced.
fs::path FollowLinks(const fs::path& path) {
    fs::path current = path;
    for (int depth = 0; depth < 40; ++depth) {
        std::error_code ec;
        if (!fs::is_symlink(fs::symlink_status(current, ec))) {
            break;
        }
        const fs::path target = fs::read_symlink(current, ec);
        if (ec) {
            break;
        }
        current = target.is_absolute() ? target : current.parent_path() / target;
    }
    return current;
}

fs::path TemporarySibling(const fs::path& path) {
    // A random suffix keeps concurrent writers of the same target apart.
    std::random_device device;
    const auto suffix = std::to_string(device()) + std::to_string(device());
    auto name = path.filename();
    name += ".";
    name += suffix;
    name += ".tmp";
    return path.parent_path() / name;
}

} // namespace

std::vector<std::uint8_t> ReadFileBytes(const fs::path& path) {
    errno = 0;
    std::ifstream in(path, std::ios::binary);
    std::error_code ec;
    if (!in || fs::is_directory(path, ec)) {
        throw EFileError("Cannot open file \"" + PathText(path) + "\". " +
                         (fs::is_directory(path, ec) ? std::string("Is a directory") : Reason()));
    }
    std::vector<std::uint8_t> bytes;
    char buffer[1 << 16];
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        bytes.insert(bytes.end(), buffer, buffer + in.gcount());
    }
    if (in.bad()) {
        throw EFileError("Cannot read file \"" + PathText(path) + "\". " + Reason());
    }
    return bytes;
}

void WriteFileAtomically(
    const fs::path& path,
    const std::function<void(const std::function<void(const void*, std::size_t)>&)>& produce) {
    const fs::path target = FollowLinks(path);
    const fs::path temporary = TemporarySibling(target);
    errno = 0;
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    if (!out) {
        ThrowCannotCreate(path, Reason());
    }
    std::error_code ignored;
    try {
        produce([&out](const void* data, std::size_t size) {
            out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
        });
        out.flush();
        if (!out) {
            ThrowCannotCreate(path, Reason());
        }
        out.close();
        if (out.fail()) {
            ThrowCannotCreate(path, Reason());
        }
    } catch (...) {
        out.close();
        fs::remove(temporary, ignored);
        throw;
    }
    std::error_code ec;
    // The replacement keeps the permissions the file had (a private file stays private).
    if (const auto old = fs::status(target, ec); !ec && fs::is_regular_file(old)) {
        fs::permissions(temporary, old.permissions(), ec);
    }
    fs::rename(temporary, target, ec);
    if (ec) {
        // Windows deletes no read-only file: the copied permissions must not keep it.
        fs::permissions(temporary, fs::perms::owner_write, fs::perm_options::add, ignored);
        fs::remove(temporary, ignored);
        ThrowCannotCreate(path, ec.message());
    }
}

void WriteFileAtomically(const fs::path& path, std::span<const std::uint8_t> bytes) {
    WriteFileAtomically(path, [bytes](const auto& append) { append(bytes.data(), bytes.size()); });
}

} // namespace qv
