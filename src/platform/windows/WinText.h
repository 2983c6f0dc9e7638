// Text at the Win32 boundary: the platform layer speaks UTF-8, the wide-character interfaces
// UTF-16, the 8-bit ones the ANSI code page. Internal to the Windows platform sources.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace qv::platform::win {

/// 8-bit text in `codePage` (UTF-8 unless told) to UTF-16; invalid sequences become U+FFFD.
inline std::wstring Wide(std::string_view text, UINT codePage = CP_UTF8) {
    if (text.empty()) {
        return {};
    }
    const int size = static_cast<int>(text.size());
    const int length = MultiByteToWideChar(codePage, 0, text.data(), size, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(codePage, 0, text.data(), size, wide.data(), length);
    return wide;
}

/// UTF-16 to the 8-bit code page `codePage` (CP_UTF8 or CP_ACP).
inline std::string Narrow(std::wstring_view text, UINT codePage = CP_UTF8) {
    if (text.empty()) {
        return {};
    }
    const int size = static_cast<int>(text.size());
    const int length =
        WideCharToMultiByte(codePage, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
    std::string narrow(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(codePage, 0, text.data(), size, narrow.data(), length, nullptr, nullptr);
    return narrow;
}

/// The system's message text for an error code, without the trailing line break.
inline std::string ErrorText(DWORD code) {
    wchar_t* buffer = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::wstring text(buffer != nullptr ? buffer : L"", length);
    LocalFree(buffer);
    while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' ')) {
        text.pop_back();
    }
    if (text.empty()) {
        return "System Error.  Code: " + std::to_string(code) + ".";
    }
    return Narrow(text);
}

/// A native window handle from its integer form.
inline HWND WindowOf(std::uintptr_t handle) {
    return reinterpret_cast<HWND>(handle);
}

} // namespace qv::platform::win
