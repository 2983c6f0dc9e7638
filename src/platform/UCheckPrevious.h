// The single-instance guard: one running instance per executable path.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace qv::platform {

/// A native top-level window handle (an X11 window id, or an HWND).
using TWindowHandle = std::uintptr_t;

/// Decides whether this start may go on. Returns true when it must not: `maxInstances` instances
/// started from the same executable path already run (the running one is asked to come to the
/// front, restored if minimised) or the running one cannot be reached. The decision is atomic
/// across processes, and an instance that crashes gives its place back at once.
/// `key` defaults to the running executable's path; tests pass their own.
/// Throws qv::Exception with the system's error text when the guard itself cannot be set up.
[[nodiscard]] bool CheckPreviousInstance(TWindowHandle appWindow, int maxInstances,
                                         const std::string& key = {});

/// The magnifier's variant of CheckPreviousInstance: the same record, rule and result, with the
/// system's 8-bit (ANSI code page) text interfaces, so the section name is the executable path in
/// that code page. Where the system has no such distinction it is CheckPreviousInstance.
[[nodiscard]] bool CheckPreviousInstanceAnsi(TWindowHandle appWindow, int maxInstances,
                                             const std::string& key = {});

/// Records the window that later starts should bring forward (the main window, once it exists).
void SetInstanceWindow(TWindowHandle appWindow);

/// A handle that becomes readable when a later start asks this instance to come forward
/// (-1 where the system delivers that request itself).
int ActivationHandle() noexcept;

/// Consumes pending requests from later starts; true when at least one arrived.
bool TakeActivationRequests() noexcept;

/// Asks the running instance of this executable (or of `key`) to carry out `request` (one line
/// of printable text) instead of coming forward. False when no instance takes requests.
[[nodiscard]] bool SendInstanceRequest(const std::string& request, const std::string& key = {});

/// Consumes pending requests from later starts in arrival order: "activate" for a plain start,
/// else what SendInstanceRequest sent.
std::vector<std::string> TakeInstanceRequests();

/// Gives the instance's place back (also done automatically when the process ends).
void ReleaseInstance() noexcept;

/// The full path of the running executable.
std::filesystem::path ExecutablePath();

} // namespace qv::platform
