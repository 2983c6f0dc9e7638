/*
 * Recognises a single file name on the command line and converts a path to and from the request
 * sent to a running instance. OpenRequestText and ParseOpenRequestText share the prefix and the
 * digit table, so a change to either constant alters both directions together.
 */
#include "core/app/FileArgument.h"

namespace qv {

namespace {

constexpr std::string_view OpenPrefix = "open ";
// A digit's position is its value. Only lower case is listed, so the reader refuses "2F" where it
// takes "2f".
constexpr std::string_view HexDigits = "0123456789abcdef";

std::optional<int> HexValue(char digit) {
    const std::size_t at = HexDigits.find(digit);
    return at == std::string_view::npos ? std::nullopt : std::optional<int>(static_cast<int>(at));
}

} // namespace

std::optional<std::string> ParseFileArgument(const std::vector<std::string>& arguments) {
    // A lone name with a leading dash falls through to nothing; the "--" form below lets it in.
    if (arguments.size() == 1 && !arguments[0].empty() && arguments[0].front() != '-') {
        return arguments[0];
    }
    if (arguments.size() == 2 && arguments[0] == "--" && !arguments[1].empty()) {
        return arguments[1];
    }
    return std::nullopt;
}

std::string OpenRequestText(std::string_view path) {
    std::string text(OpenPrefix);
    for (const char c : path) {
        // A plain char may be negative, and shifting it would give a negative index. As an
        // unsigned byte '/' (0x2F) becomes "2f".
        const auto byte = static_cast<unsigned char>(c);
        text += HexDigits[byte >> 4];
        text += HexDigits[byte & 0x0F];
    }
    return text;
}

std::optional<std::string> ParseOpenRequestText(std::string_view text) {
    if (!text.starts_with(OpenPrefix)) {
        return std::nullopt;
    }
    text.remove_prefix(OpenPrefix.size());
    // Refusing an empty rest here guarantees that path holds at least one byte when front() is
    // called below.
    if (text.empty() || text.size() % 2 != 0) {
        return std::nullopt;
    }
    std::string path;
    for (std::size_t i = 0; i < text.size(); i += 2) {
        const std::optional<int> high = HexValue(text[i]);
        const std::optional<int> low = HexValue(text[i + 1]);
        // The pair "00" is refused because a NUL byte cannot be part of a path.
        if (!high || !low || (*high == 0 && *low == 0)) {
            return std::nullopt;
        }
        path += static_cast<char>((*high << 4) | *low);
    }
    // Only the sender's absolute path means the same file here; a relative one would be read
    // from this instance's folder.
    if (path.front() != '/') {
        return std::nullopt;
    }
    return path;
}

} // namespace qv
