// Conversion between UTF-8 text (command line, Qt, files) and UTF-16 code units
// (key texts).
#pragma once

#include <string>
#include <string_view>

namespace qv {

/// Converts UTF-8 text to UTF-16 code units; characters outside the Basic
/// Multilingual Plane become surrogate pairs. Throws EConvertError "Invalid
/// UTF-8 text" for malformed input: truncated or stray continuation bytes,
/// overlong forms, encoded surrogates, or values above U+10FFFF.
std::u16string Utf8ToUtf16(std::string_view text);

/// Converts UTF-16 code units to UTF-8. Throws EConvertError "Invalid UTF-16
/// text" for an unpaired surrogate.
std::string Utf16ToUtf8(std::u16string_view text);

} // namespace qv
