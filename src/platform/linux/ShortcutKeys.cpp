// X11: the key symbol when it is a Latin letter, otherwise the letter of the key's place on the
// US layout, read from the evdev key code (X key codes are evdev codes + 8).
#include "platform/ShortcutKeys.h"

#include <array>
#include <string_view>

namespace qv::platform {

namespace {

// X key codes of the letter keys in US order of places: 24.. "QWERTYUIOP", 38.. "ASDFGHJKL",
// 52.. "ZXCVBNM".
constexpr std::array<const char*, 3> Rows = {"QWERTYUIOP", "ASDFGHJKL", "ZXCVBNM"};
constexpr std::array<std::uint32_t, 3> RowStarts = {24, 38, 52};

char LetterOfPlace(std::uint32_t keycode) {
    for (std::size_t row = 0; row < Rows.size(); ++row) {
        const std::string_view letters = Rows[row];
        if (keycode >= RowStarts[row] && keycode < RowStarts[row] + letters.size()) {
            return letters[keycode - RowStarts[row]];
        }
    }
    return 0;
}

} // namespace

char ShortcutLetter(std::uint32_t nativeScanCode, std::uint32_t nativeVirtualKey) {
    // Latin key symbols: 'A'..'Z' and 'a'..'z' are their own codes.
    if (nativeVirtualKey >= 'A' && nativeVirtualKey <= 'Z') {
        return static_cast<char>(nativeVirtualKey);
    }
    if (nativeVirtualKey >= 'a' && nativeVirtualKey <= 'z') {
        return static_cast<char>(nativeVirtualKey - 'a' + 'A');
    }
    // The symbols below 0x400 are Latin (Latin-1 to Latin-4): a Latin layout whose key holds no
    // plain letter. Only symbols of other scripts (Cyrillic, Greek, ...) fall back to the place.
    if (nativeVirtualKey < 0x0400) {
        return 0;
    }
    return LetterOfPlace(nativeScanCode);
}

} // namespace qv::platform
