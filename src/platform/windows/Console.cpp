/*
 * Wraps the console for command-line use: it delivers the arguments as UTF-8, switches standard
 * input to raw bytes, and turns echo off for the lifetime of a scoped object.
 */
#include "platform/Console.h"

#include "core/base/Utf16.h"

#include <windows.h>

#include <cstdio>
#include <fcntl.h>
#include <io.h>
#include <shellapi.h>

namespace qv::platform {

std::vector<std::string> ProgramArguments(int /*argc*/, char** /*argv*/) {
    int count = 0;
    const std::unique_ptr<LPWSTR, decltype(&LocalFree)> wide(
        CommandLineToArgvW(GetCommandLineW(), &count), &LocalFree);
    std::vector<std::string> arguments;
    // Index 0 is the program's own name and is skipped; if the parse fails, `wide` is null and the
    // list stays empty.
    for (int i = 1; wide && i < count; ++i) {
        const wchar_t* argument = wide.get()[i];
        arguments.push_back(
            Utf16ToUtf8(std::u16string_view(reinterpret_cast<const char16_t*>(argument),
                                            std::char_traits<wchar_t>::length(argument))));
    }
    return arguments;
}

void ReadStandardInputAsBytes() {
    // Text mode would turn CR LF into LF and stop at Ctrl+Z.
    _setmode(_fileno(stdin), _O_BINARY);
}

bool StandardInputIsTerminal() {
    return _isatty(_fileno(stdin)) != 0;
}

struct TNoEcho::TSaved {
    HANDLE Handle = nullptr;
    DWORD Mode = 0;
};

TNoEcho::TNoEcho() {
    auto saved = std::make_unique<TSaved>();
    saved->Handle = GetStdHandle(STD_INPUT_HANDLE);
    if (GetConsoleMode(saved->Handle, &saved->Mode) != 0 &&
        SetConsoleMode(saved->Handle, saved->Mode & ~static_cast<DWORD>(ENABLE_ECHO_INPUT)) != 0) {
        // Kept only when both calls succeed, so redirected input leaves the destructor nothing to
        // restore.
        fSaved = std::move(saved);
    }
}

TNoEcho::~TNoEcho() {
    if (fSaved) {
        SetConsoleMode(fSaved->Handle, fSaved->Mode);
    }
}

} // namespace qv::platform
