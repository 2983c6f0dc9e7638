// Reading a text file into lines the way the platform's string list does, and writing lines in
// the 8-bit code page with CR LF.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace qv {

/// Decodes text bytes into lines (UTF-8 strings). A byte-order mark selects the encoding: EF BB BF
/// UTF-8, FF FE UTF-16 little-endian, FE FF UTF-16 big-endian (the mark itself is dropped);
/// without one the bytes are Windows-1252, the 8-bit code page of Western systems. Malformed
/// UTF-8 or UTF-16 becomes U+FFFD, an odd last byte of UTF-16 is ignored. A line ends at CR LF,
/// LF or CR; a line end at the very end adds no empty line, so "" gives no lines and "\r\n" one
/// empty line.
std::vector<std::string> DecodeStringList(std::span<const std::uint8_t> bytes);

/// Encodes lines (UTF-8) in Windows-1252 with CR LF after every line, the last included.
/// A character the code page lacks is written as '?'.
std::vector<std::uint8_t> EncodeAnsiLines(std::span<const std::string> lines);

} // namespace qv
