// The kernel's random bytes and crash-safe writes that never follow a link planted by someone
// else: every name in the target's folder is resolved through one descriptor of that folder, the
// temporary file is created exclusively and privately, and gets its final mode before any data.
#include "platform/SystemServices.h"

#include "core/base/Exception.h"
#include "core/base/FileIO.h"

#include <array>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <string>
#include <sys/random.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace qv::platform {

namespace {

namespace fs = std::filesystem;

std::string ErrorText(int code) {
    return std::generic_category().message(code);
}

[[noreturn]] void ThrowCannotCreate(const fs::path& path, int code) {
    throw EFileError("Cannot create file \"" + PathText(path) + "\". " + ErrorText(code));
}

/// A file descriptor closed when it goes out of scope.
class TDescriptor {
public:
    explicit TDescriptor(int descriptor) noexcept
        : fDescriptor(descriptor) {}
    ~TDescriptor() {
        if (fDescriptor >= 0) {
            ::close(fDescriptor);
        }
    }
    TDescriptor(const TDescriptor&) = delete;
    TDescriptor& operator=(const TDescriptor&) = delete;

    [[nodiscard]] int Get() const noexcept { return fDescriptor; }
    /// Closes now; false (errno set) when close reports a late write error.
    [[nodiscard]] bool Close() noexcept {
        const int result = ::close(fDescriptor);
        fDescriptor = -1;
        return result == 0;
    }

private:
    int fDescriptor;
};

// Read, not set and restored: setting it would race with other threads creating files.
mode_t CurrentUmask() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("Umask:", 0) == 0) {
            return static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8) & 0777);
        }
    }
    // Kernels before 4.7 do not tell: a new file then stays private to the user.
    return 077;
}

// The replaced file's permissions without execute, set-id and sticky bits, so that no output
// (a decrypted file among them) can be run by opening it; the default for a new file.
mode_t FinalMode(int folder, const char* name) {
    struct stat old {};
    if (::fstatat(folder, name, &old, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(old.st_mode)) {
        return old.st_mode & 0666;
    }
    return 0666 & ~CurrentUmask();
}

// Follows links this user owns; a link someone else owns is where following stops, so that link
// itself is what the write replaces.
fs::path FollowOwnLinks(const fs::path& path) {
    fs::path current = path;
    for (int depth = 0; depth < 40; ++depth) {
        struct stat info {};
        if (::lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode) ||
            info.st_uid != ::geteuid()) {
            break;
        }
        std::error_code error;
        const fs::path target = fs::read_symlink(current, error);
        if (error) {
            break;
        }
        current = target.is_absolute() ? target : current.parent_path() / target;
    }
    return current;
}

std::string RandomSuffix() {
    std::array<std::uint8_t, 8> bytes{};
    RandomBytes(bytes);
    std::string suffix;
    for (const std::uint8_t byte : bytes) {
        suffix += "0123456789abcdef"[byte >> 4];
        suffix += "0123456789abcdef"[byte & 15];
    }
    return suffix;
}

// A new file of a random name beside `name`, private to the user: nothing already there, a link
// included, is ever opened.
TDescriptor CreateTemporary(const fs::path& path, int folder, const std::string& name,
                            std::string& temporary) {
    for (int attempt = 0; attempt < 16; ++attempt) {
        temporary = name + "." + RandomSuffix() + ".tmp";
        const int descriptor =
            ::openat(folder, temporary.c_str(),
                     O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR);
        if (descriptor >= 0) {
            return TDescriptor(descriptor);
        }
        if (errno != EEXIST) {
            ThrowCannotCreate(path, errno);
        }
    }
    ThrowCannotCreate(path, EEXIST);
}

/// Collects appended bytes and writes them in large pieces.
class TFileSink {
public:
    TFileSink(const fs::path& path, int descriptor)
        : fPath(path)
        , fDescriptor(descriptor) {
        fBuffer.reserve(kSize);
    }

    void Append(const void* data, std::size_t size) {
        const auto* bytes = static_cast<const std::uint8_t*>(data);
        if (fBuffer.size() + size > kSize) {
            Flush();
        }
        if (size >= kSize) {
            WriteAll(bytes, size);
        } else {
            fBuffer.insert(fBuffer.end(), bytes, bytes + size);
        }
    }

    void Flush() {
        WriteAll(fBuffer.data(), fBuffer.size());
        fBuffer.clear();
    }

private:
    static constexpr std::size_t kSize = std::size_t{1} << 16;

    void WriteAll(const std::uint8_t* bytes, std::size_t size) {
        while (size > 0) {
            const ssize_t written = ::write(fDescriptor, bytes, size);
            if (written < 0) {
                if (errno == EINTR) {
                    continue;
                }
                ThrowCannotCreate(fPath, errno);
            }
            bytes += written;
            size -= static_cast<std::size_t>(written);
        }
    }

    const fs::path& fPath;
    int fDescriptor;
    std::vector<std::uint8_t> fBuffer;
};

void WriteThrough(const fs::path& path, int folder, const std::string& name,
                  const TFileProducer& produce) {
    const mode_t mode = FinalMode(folder, name.c_str());
    std::string temporary;
    TDescriptor file = CreateTemporary(path, folder, name, temporary);
    try {
        // The final mode before the first byte: a private file being replaced is never readable
        // by others meanwhile, and a reader that opened the empty file early gains nothing.
        if (::fchmod(file.Get(), mode) != 0) {
            ThrowCannotCreate(path, errno);
        }
        TFileSink sink(path, file.Get());
        produce([&sink](const void* data, std::size_t size) { sink.Append(data, size); });
        sink.Flush();
        if (::fsync(file.Get()) != 0 || !file.Close()) {
            ThrowCannotCreate(path, errno);
        }
        if (::renameat(folder, temporary.c_str(), folder, name.c_str()) != 0) {
            ThrowCannotCreate(path, errno);
        }
    } catch (...) {
        ::unlinkat(folder, temporary.c_str(), 0);
        throw;
    }
    // The rename reaches the disk with the folder. A file system that cannot sync a folder
    // (EINVAL) has nothing to sync, and the new file is in place either way.
    static_cast<void>(::fsync(folder));
}

class TLinuxSystem final : public ISystemServices {
public:
    void RandomBytes(std::span<std::uint8_t> bytes) override { platform::RandomBytes(bytes); }

    void WriteFileAtomically(const fs::path& path, TLinkRule links,
                             const TFileProducer& produce) override {
        const fs::path target = links == TLinkRule::FollowOwn ? FollowOwnLinks(path) : path;
        const fs::path name = target.filename();
        if (name.empty() || name == "." || name == "..") {
            ThrowCannotCreate(path, EISDIR);
        }
        const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
        const TDescriptor folderDescriptor(
            ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (folderDescriptor.Get() < 0) {
            ThrowCannotCreate(path, errno);
        }
        WriteThrough(path, folderDescriptor.Get(), name.native(), produce);
    }

    TNewFile ProbeNewFile(const fs::path& path) override {
        const int descriptor = ::open(
            path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR);
        if (descriptor < 0) {
            return errno == EEXIST ? TNewFile::Exists : TNewFile::Refused;
        }
        ::close(descriptor);
        ::unlink(path.c_str());
        return TNewFile::Created;
    }
};

} // namespace

void RandomBytes(std::span<std::uint8_t> bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t got = ::getrandom(bytes.data() + done, bytes.size() - done, 0);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw Exception("getrandom: " + ErrorText(errno));
        }
        done += static_cast<std::size_t>(got);
    }
}

ISystemServices& ThisSystem() noexcept {
    static TLinuxSystem system;
    return system;
}

} // namespace qv::platform
