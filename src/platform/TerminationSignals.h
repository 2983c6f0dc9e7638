// Polite termination requests (a desktop logout, Ctrl+C in a terminal).
#pragma once

namespace qv::platform {

/// Routes SIGTERM, SIGINT and SIGHUP into a handle that becomes readable when one arrives, so
/// the program can close its main window normally (and save its settings) from the event loop.
/// Returns -1 where the system has no such signals.
int InstallTerminationHandler();

/// Empties the handle of InstallTerminationHandler; true when a request had arrived.
bool TakeTerminationRequests();

} // namespace qv::platform
