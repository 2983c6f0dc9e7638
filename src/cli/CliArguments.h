// The command line as UTF-8 text and the paths in it, the same on every system.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace qv::cli {

/// The arguments after the program name as UTF-8. Windows hands them over as UTF-16 (the narrow
/// `argv` there is in the ANSI code page and loses what it cannot hold); they are converted once
/// here. Throws qv::EConvertError for an argument that is not valid UTF-16.
std::vector<std::string> ProgramArguments(int argc, char** argv);

/// A path given as UTF-8 text on the command line. Built from UTF-8 explicitly: the narrow
/// constructor would read the text in the ANSI code page on Windows.
std::filesystem::path PathArgument(std::string_view text);

/// Switches standard input to binary reads: on Windows a text-mode read turns CR LF into LF and
/// stops at a Ctrl-Z byte, so a key read from a pipe would differ from the same bytes in a file.
void ReadStandardInputAsBytes();

} // namespace qv::cli
