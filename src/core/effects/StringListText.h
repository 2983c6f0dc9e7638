// Reading a text file into lines, and writing lines back in the system's 8-bit code page with
// CR LF.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace qv {

/// The 8-bit code pages a text file is written in: UTF-8 (Linux, and Windows set to UTF-8) or
/// Windows-1252 (the ANSI code page of Western Windows systems).
enum class TTextCodePage {
    Utf8,
    Windows1252,
};

/// Decodes text bytes into lines (UTF-8 strings). A byte-order mark selects the encoding: EF BB BF
/// UTF-8, FF FE UTF-16 little-endian, FE FF UTF-16 big-endian (the mark itself is dropped).
/// Without one, bytes that are valid UTF-8 are read as UTF-8 (what editors on Linux write, and
/// plain ASCII either way), any others as Windows-1252, the 8-bit code page of Western systems:
/// a stray 8-bit byte is far likelier a Windows-1252 letter than broken UTF-8. Malformed UTF-8
/// after a mark, or UTF-16, becomes U+FFFD; an odd last byte of UTF-16 is ignored. A line ends at
/// CR LF, LF or CR; a line end at the very end adds no empty line, so "" gives no lines and
/// "\r\n" one empty line.
std::vector<std::string> DecodeStringList(std::span<const std::uint8_t> bytes);

/// Encodes lines (UTF-8) in `codePage` with CR LF after every line, the last included; UTF-8 is
/// written without a byte-order mark. A character Windows-1252 lacks is written as '?'.
std::vector<std::uint8_t> EncodeTextLines(std::span<const std::string> lines,
                                          TTextCodePage codePage);

} // namespace qv
