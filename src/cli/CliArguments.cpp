#include "CliArguments.h"

#include "core/base/Utf16.h"

#ifdef _WIN32
#include <windows.h>

#include <cstdio>
#include <fcntl.h>
#include <io.h>
#include <memory>
#include <shellapi.h>
#endif

namespace qv::cli {

#ifdef _WIN32
std::vector<std::string> ProgramArguments(int /*argc*/, char** /*argv*/) {
    int count = 0;
    const std::unique_ptr<LPWSTR, decltype(&LocalFree)> wide(
        CommandLineToArgvW(GetCommandLineW(), &count), &LocalFree);
    std::vector<std::string> arguments;
    for (int i = 1; wide && i < count; ++i) {
        const wchar_t* argument = wide.get()[i];
        arguments.push_back(
            Utf16ToUtf8(std::u16string_view(reinterpret_cast<const char16_t*>(argument),
                                            std::char_traits<wchar_t>::length(argument))));
    }
    return arguments;
}

void ReadStandardInputAsBytes() {
    _setmode(_fileno(stdin), _O_BINARY);
}
#else
std::vector<std::string> ProgramArguments(int argc, char** argv) {
    return {argv + 1, argv + argc};
}

void ReadStandardInputAsBytes() {}
#endif

std::filesystem::path PathArgument(std::string_view text) {
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

} // namespace qv::cli
