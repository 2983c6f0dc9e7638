/*
 * Hands over the program's arguments without its name, tells whether standard input is a terminal,
 * and keeps terminal echo off while a TNoEcho object lives.
 */
#include "platform/Console.h"

#include <termios.h>
#include <unistd.h>

namespace qv::platform {

std::vector<std::string> ProgramArguments(int argc, char** argv) {
    return {argv + 1, argv + argc};
}

void ReadStandardInputAsBytes() {}

bool StandardInputIsTerminal() {
    return isatty(STDIN_FILENO) != 0;
}

struct TNoEcho::TSaved {
    termios Mode{};
};

TNoEcho::TNoEcho() {
    auto saved = std::make_unique<TSaved>();
    if (tcgetattr(STDIN_FILENO, &saved->Mode) != 0) {
        return;
    }
    termios quiet = saved->Mode;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    // fSaved is filled only once echo is off, so otherwise the destructor leaves the terminal
    // alone.
    if (tcsetattr(STDIN_FILENO, TCSANOW, &quiet) == 0) {
        fSaved = std::move(saved);
    }
}

TNoEcho::~TNoEcho() {
    if (fSaved) {
        tcsetattr(STDIN_FILENO, TCSANOW, &fSaved->Mode);
    }
}

} // namespace qv::platform
