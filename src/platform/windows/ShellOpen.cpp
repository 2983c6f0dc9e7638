// Launches through the shell (ShellExecuteW "open" / "explore") and CreateProcessW, all
// fire-and-forget. Texts from outside reach a command line only in the documented quoted forms.
#include "platform/ShellOpen.h"

#include "platform/windows/WinText.h"

#include <windows.h>

#include <filesystem>
#include <objbase.h>
#include <shellapi.h>
#include <shlobj.h>
#include <string>
#include <system_error>

namespace qv::platform {

namespace {

bool ShellVerb(const wchar_t* verb, const std::wstring& target, const wchar_t* parameters) {
    const HINSTANCE result =
        ShellExecuteW(nullptr, verb, target.c_str(), parameters, nullptr, SW_SHOWNORMAL);
    return reinterpret_cast<INT_PTR>(result) > 32;
}

/// One argument in the form CommandLineToArgvW and the C runtime read back unchanged: quoted
/// when needed, inner quotes escaped, backslashes doubled only where they precede a quote.
std::wstring QuoteArgument(const std::wstring& argument) {
    if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
        return argument;
    }
    std::wstring quoted = L"\"";
    std::size_t backslashes = 0;
    for (const wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        quoted.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        quoted += c;
    }
    quoted.append(backslashes * 2, L'\\');
    quoted += L'"';
    return quoted;
}

/// The program as the first word of a command line. The C runtime reads the first word by its
/// own rule: a quoted word ends at the next quote, and backslashes are taken as they are. A path
/// cannot hold a quote, so quoting it whole is always exact.
std::wstring QuoteProgram(const std::wstring& path) {
    return L"\"" + path + L"\"";
}

bool IsProgramFile(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return false;
    }
    DWORD kind = 0;
    return GetBinaryTypeW(path.c_str(), &kind) != FALSE;
}

/// Paths that hold a space (or a quote) are enclosed in double quotes with every inner quote
/// doubled; others are passed as they are.
std::wstring PaintArgument(const std::wstring& path) {
    if (path.find_first_of(L" \t\"") == std::wstring::npos) {
        return path;
    }
    std::wstring quoted = L"\"";
    for (const wchar_t c : path) {
        quoted += c;
        if (c == L'"') {
            quoted += L'"';
        }
    }
    quoted += L'"';
    return quoted;
}

} // namespace

bool ShellOpen(const std::filesystem::path& document) {
    if (document.empty()) {
        return false;
    }
    return ShellVerb(L"open", document.native(), nullptr);
}

bool OpenAddress(std::string_view address) {
    if (address.empty()) {
        return false;
    }
    return ShellVerb(L"open", win::Wide(address), nullptr);
}

bool StartProgram(const std::filesystem::path& program, const std::vector<std::string>& arguments) {
    const std::wstring& path = program.native();
    // A program only: opening anything else through its association is ShellOpen's work.
    if (!IsProgramFile(path)) {
        return false;
    }
    std::wstring commandLine = QuoteProgram(path);
    for (const std::string& argument : arguments) {
        commandLine += L' ';
        commandLine += QuoteArgument(win::Wide(argument));
    }
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    // The program is named on its own, so nothing in the arguments can choose what runs.
    if (!CreateProcessW(path.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        nullptr, &startup, &process)) {
        return false;
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return true;
}

void OpenFolderAndSelect(const std::filesystem::path& file) {
    // The shell's item identifiers need a complete path with the system's separators.
    std::error_code error;
    const std::filesystem::path path =
        file.empty() ? file : std::filesystem::absolute(file, error).make_preferred();
    if (path.empty() || error || GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES) {
        return;
    }
    // The shell's item calls need COM on this thread; the GUI thread normally has it already.
    const HRESULT initialised = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    bool shown = false;
    if (PIDLIST_ABSOLUTE item = ILCreateFromPathW(path.c_str())) {
        shown = SUCCEEDED(SHOpenFolderAndSelectItems(item, 0, nullptr, 0));
        ILFree(item);
    }
    if (SUCCEEDED(initialised)) {
        CoUninitialize();
    }
    if (!shown && path.has_parent_path()) {
        ShellVerb(L"explore", path.parent_path().native(), nullptr);
    }
}

void OpenInPaintProgram(const std::filesystem::path& bitmapFile) {
    const std::wstring parameters = PaintArgument(bitmapFile.native());
    ShellExecuteW(nullptr, L"open", L"mspaint.exe", parameters.c_str(), nullptr, SW_SHOWNORMAL);
}

bool EditOrPrintOpensPaintProgram() {
    return false;
}

} // namespace qv::platform
