// A stand-in for a started program: writes the argument vector it received, each argument in
// UTF-8 and followed by a NUL byte, to the file named by QV_ARGV_RECORD. The record appears
// whole (written aside, then renamed), so a test may poll for it.
#include <cstdio>
#include <cstdlib>
#include <string>

#ifdef _WIN32
#include <windows.h>

namespace {

// The arguments as the C runtime split the command line, in UTF-16.
std::string Utf8(const wchar_t* text) {
    const int length = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string bytes(static_cast<std::size_t>(length > 0 ? length - 1 : 0), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, bytes.data(), length, nullptr, nullptr);
    return bytes;
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    const wchar_t* record = _wgetenv(L"QV_ARGV_RECORD");
    if (record == nullptr) {
        return 2;
    }
    std::string bytes;
    for (int i = 0; i < argc; ++i) {
        bytes += Utf8(argv[i]);
        bytes += '\0';
    }
    const std::wstring part = std::wstring(record) + L".part";
    FILE* out = _wfopen(part.c_str(), L"wb");
    if (out == nullptr) {
        return 1;
    }
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    const bool closed = std::fclose(out) == 0;
    return written && closed && MoveFileExW(part.c_str(), record, MOVEFILE_REPLACE_EXISTING) != 0
               ? 0
               : 1;
}
#else
int main(int argc, char** argv) {
    const char* record = std::getenv("QV_ARGV_RECORD");
    if (record == nullptr) {
        return 2;
    }
    std::string bytes;
    for (int i = 0; i < argc; ++i) {
        bytes += argv[i];
        bytes += '\0';
    }
    const std::string part = std::string(record) + ".part";
    FILE* out = std::fopen(part.c_str(), "wb");
    if (out == nullptr) {
        return 1;
    }
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    const bool closed = std::fclose(out) == 0;
    return written && closed && std::rename(part.c_str(), record) == 0 ? 0 : 1;
}
#endif
