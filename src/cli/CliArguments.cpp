/*
 * Turns UTF-8 argument text into a path through a char8_t string.
 */
#include "CliArguments.h"

namespace qv::cli {

std::filesystem::path PathArgument(std::string_view text) {
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

} // namespace qv::cli
