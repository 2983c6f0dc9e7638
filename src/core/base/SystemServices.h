// What the core needs from the operating system but may not call itself: the kernel's random
// bytes and files written without following another user's links. The platform layer gives its
// implementation at start (platform/SystemServices.h); nothing works around a missing one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>

namespace qv {

/// Appends bytes to a file being written.
using TFileAppend = std::function<void(const void* data, std::size_t size)>;
/// Produces a file's contents through the append function it receives.
using TFileProducer = std::function<void(const TFileAppend& append)>;

/// What a write does when the name it replaces is a symbolic link.
enum class TLinkRule {
    /// The link itself is replaced by the new file: working files and outputs, whose folder may
    /// be writable by other users who could plant a link there.
    Replace,
    /// A link owned by this user is followed (the file it names is replaced, the link stays);
    /// any other link is replaced. Only for settings files, which users link on purpose.
    FollowOwn,
};

/// What an attempt to create a new file found.
enum class TNewFile {
    Created, ///< created (and removed again)
    Exists,  ///< something, a link included, already has the name
    Refused, ///< the folder takes no new file
};

class ISystemServices {
public:
    virtual ~ISystemServices() = default;

    /// Fills `bytes` from the kernel's cryptographic random source. Throws Exception when it
    /// cannot be read.
    virtual void RandomBytes(std::span<std::uint8_t> bytes) = 0;

    /// Writes the file `path` from `produce` so that it is either the old file or the complete
    /// new one: the data go to a new temporary file in the same folder, private to the user until
    /// it has the final mode (the replaced file's mode, or the default one for a new file, never
    /// with execute bits), are synced and renamed over `path`. Errors of `produce` pass unchanged;
    /// others throw EFileError "Cannot create file "<path>". <reason>". On any error the old file
    /// is untouched and no temporary file stays.
    virtual void WriteFileAtomically(const std::filesystem::path& path, TLinkRule links,
                                     const TFileProducer& produce) = 0;

    /// Creates `path` as a new empty file, never through a link, and removes it again.
    virtual TNewFile ProbeNewFile(const std::filesystem::path& path) = 0;
};

/// Makes `services` the ones the core uses from now on (nullptr: none). The object must outlive
/// every use.
void InstallSystemServices(ISystemServices* services) noexcept;

/// The installed services. Throws Exception when none are installed.
ISystemServices& SystemServices();

} // namespace qv
