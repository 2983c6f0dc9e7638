// The system's random bytes (BCryptGenRandom) and crash-safe writes: a temporary file created as
// new (never an existing file or link), flushed to the disk, and moved over the target with the
// move written through. Links are not followed here: making one needs a privilege that users
// rarely hold, so the settings file is replaced as a file.
#include "platform/SystemServices.h"

#include "core/base/Exception.h"
#include "core/base/FileIO.h"
#include "platform/windows/WinText.h"

#include <windows.h>

#include <algorithm>
#include <array>
#include <bcrypt.h>
#include <string>
#include <vector>

namespace qv::platform {

namespace {

namespace fs = std::filesystem;

// Also reports failed writes, flushes and moves, always with the target's path. Callers read the
// error code first, because building the text could change the thread's last error.
[[noreturn]] void ThrowCannotCreate(const fs::path& path, DWORD code) {
    throw EFileError("Cannot create file \"" + PathText(path) + "\". " + win::ErrorText(code));
}

/// A file handle closed when it goes out of scope.
class THandle {
public:
    explicit THandle(HANDLE handle) noexcept
        : fHandle(handle) {}
    ~THandle() {
        if (fHandle != INVALID_HANDLE_VALUE) {
            CloseHandle(fHandle);
        }
    }
    THandle(const THandle&) = delete;
    THandle& operator=(const THandle&) = delete;

    [[nodiscard]] HANDLE Get() const noexcept { return fHandle; }
    [[nodiscard]] bool Close() noexcept {
        const BOOL closed = CloseHandle(fHandle);
        // Cleared even when closing failed, so the destructor does not close the same handle
        // twice.
        fHandle = INVALID_HANDLE_VALUE;
        return closed != FALSE;
    }

private:
    HANDLE fHandle;
};

// Eight random bytes become 16 hexadecimal digits, high half first: 0x3F gives "3f".
std::wstring RandomSuffix() {
    std::array<std::uint8_t, 8> bytes{};
    RandomBytes(bytes);
    std::wstring suffix;
    for (const std::uint8_t byte : bytes) {
        suffix += L"0123456789abcdef"[byte >> 4];
        suffix += L"0123456789abcdef"[byte & 15];
    }
    return suffix;
}

// A new file of a random name beside the target; nothing already there is ever opened.
HANDLE CreateTemporary(const fs::path& path, std::wstring& temporary) {
    // Only a name that is already taken leads to another attempt; other errors throw at once. On
    // success `temporary` holds the name, which the caller needs for the move or the deletion.
    for (int attempt = 0; attempt < 16; ++attempt) {
        temporary = path.native() + L"." + RandomSuffix() + L".tmp";
        const HANDLE handle = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                          FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle != INVALID_HANDLE_VALUE) {
            return handle;
        }
        const DWORD error = GetLastError();
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) {
            ThrowCannotCreate(path, error);
        }
    }
    ThrowCannotCreate(path, ERROR_FILE_EXISTS);
}

/// Collects appended bytes and writes them in large pieces.
class TFileSink {
public:
    // The sink borrows both the path and the handle, so both must outlive it. It has no flushing
    // destructor: bytes still in the buffer are lost unless Flush is called at the end.
    TFileSink(const fs::path& path, HANDLE handle)
        : fPath(path)
        , fHandle(handle) {
        fBuffer.reserve(kSize);
    }

    void Append(const void* data, std::size_t size) {
        const auto* bytes = static_cast<const std::uint8_t*>(data);
        // Flushing first keeps the bytes in order. With 65,000 bytes held, appending 1,000 would
        // pass 65,536, so the buffer is written out and the 1,000 start a new one. A block of
        // 65,536 or more bypasses the buffer, which is empty by then.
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
            // WriteFile takes a 32-bit count, so large blocks go out in pieces of at most 1 GiB;
            // 2.5 GiB takes at least three rounds. The loop advances by what was really written,
            // which also covers short writes.
            const DWORD part = static_cast<DWORD>(std::min<std::size_t>(size, 1U << 30));
            DWORD written = 0;
            if (!WriteFile(fHandle, bytes, part, &written, nullptr)) {
                ThrowCannotCreate(fPath, GetLastError());
            }
            bytes += written;
            size -= written;
        }
    }

    const fs::path& fPath;
    HANDLE fHandle;
    std::vector<std::uint8_t> fBuffer;
};

class TWindowsSystem final : public ISystemServices {
public:
    // The qualified name reaches the free function; unqualified, the call would find this member
    // and recurse.
    void RandomBytes(std::span<std::uint8_t> bytes) override { platform::RandomBytes(bytes); }

    void WriteFileAtomically(const fs::path& path, TLinkRule /*links*/,
                             const TFileProducer& produce) override {
        std::wstring temporary;
        // Created outside the try block: if this throws, there is no temporary file to delete.
        THandle file(CreateTemporary(path, temporary));
        try {
            TFileSink sink(path, file.Get());
            produce([&sink](const void* data, std::size_t size) { sink.Append(data, size); });
            sink.Flush();
            // The data must be on the disk before the new name points to it, and the handle must
            // be closed before the move, because it was opened without sharing and would block the
            // rename.
            if (!FlushFileBuffers(file.Get()) || !file.Close()) {
                ThrowCannotCreate(path, GetLastError());
            }
            if (!MoveFileExW(temporary.c_str(), path.c_str(),
                             MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
                ThrowCannotCreate(path, GetLastError());
            }
        } catch (...) {
            // The handle may still be open if the producer or a write threw, and the unshared file
            // cannot be deleted until it is closed. The target keeps its former content when the
            // failure comes before the move.
            if (file.Get() != INVALID_HANDLE_VALUE) {
                static_cast<void>(file.Close());
            }
            DeleteFileW(temporary.c_str());
            throw;
        }
    }

    // Tests by really creating the file, so permissions and invalid names are judged by the system
    // itself. Only a name already in use gives Exists; other failures give Refused.
    TNewFile ProbeNewFile(const fs::path& path) override {
        // Delete-on-close: the probe file never outlives the probe, even if this process dies.
        const HANDLE handle =
            CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                        FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
        if (handle == INVALID_HANDLE_VALUE) {
            const DWORD error = GetLastError();
            return error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS ? TNewFile::Exists
                                                                               : TNewFile::Refused;
        }
        CloseHandle(handle);
        return TNewFile::Created;
    }
};

} // namespace

// Fills the span in pieces of at most 1 GiB, since the length parameter is 32 bits wide. An empty
// span makes no system call, and a negative status is a failure that throws, so callers never go
// on with partly filled bytes.
void RandomBytes(std::span<std::uint8_t> bytes) {
    for (std::size_t done = 0; done < bytes.size();) {
        const auto part = static_cast<ULONG>(std::min<std::size_t>(bytes.size() - done, 1U << 30));
        const NTSTATUS status =
            BCryptGenRandom(nullptr, bytes.data() + done, part, BCRYPT_USE_SYSTEM_PREFERRED_RNG);
        if (status < 0) {
            throw Exception("BCryptGenRandom: status " + std::to_string(status));
        }
        done += part;
    }
}

ISystemServices& ThisSystem() noexcept {
    // Built on the first call, and the language makes that initialisation happen once even when
    // threads race.
    static TWindowsSystem system;
    return system;
}

} // namespace qv::platform
