// The portal writes the screenshot to a PNG file and answers with its address; the picture is
// read back and the file removed, as it was taken for this program only.
#include "platform/linux/PortalScreenshot.h"

#include "core/image/PictureFile.h"
#include "platform/linux/FileUri.h"

#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>
#include <systemd/sd-bus.h>

namespace qv::platform {

namespace {

// Asks the portal for a screenshot and turns the address it answers with into a 24-bit bitmap. The
// two public entry points differ only in the interactive flag and the deadline and share
// Screenshot, which sends the request, maps the address to a path, loads the picture and then
// removes the file if PortalLeftFile agrees. A failure gives no bitmap, with the reason in
// `problem`. WaylandSession stands apart and only looks at the environment.
constexpr const char* kScreenshot = "org.freedesktop.portal.Screenshot";

std::string Explain(const TPortalAnswer& answer, bool interactive) {
    using enum TPortalAnswer::TKind;
    switch (answer.Kind) {
    case NoPortal:
        return "Quorvane takes screenshots on Wayland through the desktop portal, which is not "
               "available here. Install xdg-desktop-portal and the portal of your desktop "
               "(xdg-desktop-portal-gnome, xdg-desktop-portal-kde or xdg-desktop-portal-wlr), "
               "then log in again.";
    case Refused:
        // In an interactive pick a refusal gives an empty text, so no bitmap together with an
        // empty `problem` means there is nothing to report.
        return interactive ? std::string()
                           : "The desktop did not allow Quorvane to take a screenshot. Allow "
                             "screenshots for Quorvane in the desktop's privacy settings (or "
                             "answer Allow when asked) and try again.";
    case TimedOut:
        return "The desktop portal did not answer the screenshot request in time. Check that "
               "xdg-desktop-portal and the portal of your desktop are running, then try again.";
    case Failed:
    case Granted:
        break;
    }
    return "The desktop portal could not take a screenshot (" + answer.Detail + ").";
}

/// Whether `path` is a screenshot the portal left for us to remove: a regular file (not a link)
/// directly in the temporary folder, where the portals write them.
bool PortalLeftFile(const std::filesystem::path& path) {
    namespace fs = std::filesystem;
    struct stat info {};
    // lstat looks at the path itself and does not follow a link, so a link fails the regular-file
    // test even when it points to a regular file.
    if (lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return false;
    }
    std::error_code failed;
    // Only the parent folder is resolved. For /tmp/shots/a.png this gives /tmp/shots, which is not
    // the temporary folder itself, so that file stays.
    const fs::path folder = fs::canonical(path.parent_path(), failed);
    if (failed) {
        return false;
    }
    // Both /tmp and the folder from the environment count, as the portal runs in another process
    // and may have a different setting. temp_directory_path gives an empty path on error, which
    // the test below skips.
    for (const fs::path& temporary : {fs::path("/tmp"), fs::temp_directory_path(failed)}) {
        std::error_code other;
        // equivalent compares the folders themselves and not their spelling; an error makes it
        // false, so in doubt the file is kept.
        if (!temporary.empty() && fs::equivalent(folder, temporary, other)) {
            return true;
        }
    }
    return false;
}

std::optional<TBitmap> Screenshot(TDesktopPortal& portal, bool interactive,
                                  std::chrono::milliseconds deadline, std::string& problem) {
    std::string uri;
    const TPortalAnswer answer = portal.Request(
        kScreenshot, "Screenshot",
        [](sd_bus_message* m) { return sd_bus_message_append(m, "s", ""); },
        [interactive](sd_bus_message* m) {
            return sd_bus_message_append(m, "{sv}", "interactive", "b", interactive ? 1 : 0);
        },
        [&uri](sd_bus_message* m) { return ReadScreenshotResults(m, uri); }, deadline);
    if (!answer.Ok()) {
        problem = Explain(answer, interactive);
        return std::nullopt;
    }
    const std::string path = LocalPathOfUri(uri);
    // An empty path means the address could not be turned into a local file.
    if (path.empty()) {
        problem = "The desktop portal gave the screenshot at an address Quorvane cannot read (" +
                  uri + ").";
        return std::nullopt;
    }
    std::optional<TBitmap> picture;
    try {
        picture = LoadPictureFile(path);
        // The conversion is inside the try as well, so `problem` is cleared only once the picture
        // is loaded and has 24 bits per pixel.
        picture->SetPixelFormat(pf24bit);
        problem.clear();
    } catch (const std::exception& error) {
        // Whatever the address names stays: it may not be a screenshot at all.
        problem = std::string("The desktop portal's screenshot cannot be read: ") + error.what();
        return std::nullopt;
    }
    // The file may go only now, with the picture already in memory. For the same reason a failed
    // removal is ignored: it costs a leftover file, not the screenshot.
    if (PortalLeftFile(path)) {
        std::error_code ignored;
        std::filesystem::remove(path, ignored);
    }
    return picture;
}

} // namespace

// Keeps the "uri" entry and skips the others. Without that entry `uri` stays unchanged, and the
// read still succeeds.
int ReadScreenshotResults(sd_bus_message* message, std::string& uri) {
    return ReadDictionary(message, [&uri](const std::string& key, sd_bus_message* value) {
        return key == "uri" ? ReadStringVariant(value, uri) : sd_bus_message_skip(value, "v");
    });
}

// A non-empty WAYLAND_DISPLAY decides at once. Otherwise XDG_SESSION_TYPE must be exactly
// "wayland": an empty display with type "x11" gives false, as do two unset variables.
bool WaylandSession() {
    const char* display = std::getenv("WAYLAND_DISPLAY");
    if (display != nullptr && *display != '\0') {
        return true;
    }
    const char* type = std::getenv("XDG_SESSION_TYPE");
    return type != nullptr && std::string(type) == "wayland";
}

std::optional<TBitmap> TakePortalScreenshot(TDesktopPortal& portal, std::string& problem) {
    // Long enough for a first-time "Allow?" question to be answered.
    return Screenshot(portal, false, std::chrono::seconds(30), problem);
}

// The user makes a choice in the portal's dialog, hence two minutes instead of 30 seconds.
std::optional<TBitmap> PickPortalScreenshot(TDesktopPortal& portal, std::string& problem) {
    return Screenshot(portal, true, std::chrono::minutes(2), problem);
}

} // namespace qv::platform
