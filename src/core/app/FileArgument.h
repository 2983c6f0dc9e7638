// "quorvane FILE": the picture named on the command line and the text that carries it to a
// running instance.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

/// Reads the arguments after the program's name as one file name: "FILE", or "-- FILE" for a
/// name that starts with a dash. Nothing for anything else (an option, an empty name, more than
/// one file), so a file name is never taken for an option nor an option for a file.
std::optional<std::string> ParseFileArgument(const std::vector<std::string>& arguments);

/// The request that asks a running instance to open `path` (an absolute path, any bytes but
/// NUL): "open " and the path's bytes in hexadecimal, so the line holds no break, blank or
/// control character whatever the name holds.
std::string OpenRequestText(std::string_view path);

/// Reads OpenRequestText's form back; nothing for any other text, an empty or relative path.
std::optional<std::string> ParseOpenRequestText(std::string_view text);

} // namespace qv
