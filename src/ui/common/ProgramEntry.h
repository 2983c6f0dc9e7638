// What both programs do around their main window: come forward when a later start asks, and
// close normally when the desktop asks the program to end.
#pragma once

#include <functional>
#include <string>

class QString;
class QWidget;

namespace qv {

/// Records `window` with the single-instance guard, brings it forward (restored, raised,
/// activated) whenever a later start from the same path asks, and on a termination request
/// closes every window of the program, modal ones included, and `window` normally, so
/// everything a close saves is saved, and ends the program. Call once after showing it; the
/// watchers live as children of the window. `comeForward`, when given, replaces the default
/// bringing forward (the main window leaves tray mode that way). `onRequest` receives every
/// other request a later start sends (see SendInstanceRequest).
void WatchInstanceRequests(QWidget& window, std::function<void()> comeForward = {},
                           std::function<void(const std::string&)> onRequest = {});

/// The start failed before any window existed (the instance guard could not be set up): shows
/// `message`, the system's error text, in an error box titled `title`, also on standard error,
/// and returns the exit status 1.
int ReportStartFailure(int& argc, char** argv, const QString& title, const QString& message);

} // namespace qv
