/*
 * Turns SIGTERM, SIGINT and SIGHUP into bytes in a pipe, so an event loop can watch the returned
 * descriptor and drain it with TakeTerminationRequests.
 */
#include "platform/TerminationSignals.h"

#include <csignal>
#include <fcntl.h>
#include <initializer_list>
#include <unistd.h>

namespace qv::platform {

namespace {

int writeEnd = -1;
int readEnd = -1;

extern "C" void OnTerminationSignal(int) {
    // Only async-signal-safe work here: one byte into the pipe the event loop watches.
    const char byte = 1;
    [[maybe_unused]] const auto written = write(writeEnd, &byte, 1);
}

} // namespace

int InstallTerminationHandler() {
    int ends[2];
    // Non-blocking, so a full pipe cannot stall the handler and draining stops at empty.
    if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) {
        return -1;
    }
    // Stored before the handlers are installed, as a signal may arrive at once.
    readEnd = ends[0];
    writeEnd = ends[1];
    struct sigaction action {};
    action.sa_handler = OnTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        sigaction(signal, &action, nullptr);
    }
    return ends[0];
}

bool TakeTerminationRequests() {
    bool taken = false;
    char bytes[16];
    // Several pending signals yield one true; before installation the result is false.
    while (readEnd >= 0 && read(readEnd, bytes, sizeof bytes) > 0) {
        taken = true;
    }
    return taken;
}

} // namespace qv::platform
