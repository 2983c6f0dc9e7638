// What both programs do around their main window: come forward when a later start asks, and
// close normally when the desktop asks the program to end.
#pragma once

class QWidget;

namespace qv {

/// Records `window` with the single-instance guard, brings it forward (restored, raised,
/// activated) whenever a later start from the same path asks, and on a termination request
/// closes every window of the program, modal ones included, and `window` normally, so
/// everything a close saves is saved, and ends the program. Call once after showing it; the
/// watchers live as children of the window.
void WatchInstanceRequests(QWidget& window);

} // namespace qv
