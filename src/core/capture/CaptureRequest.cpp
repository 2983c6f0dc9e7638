/*
 * Turns a capture request into a value and back, from two spellings: the command line's option
 * pairs and the one-line text sent to a running instance. Both readers share the same mode lookup
 * and delay check, so a value accepted in one form is accepted in the other. Reading is strict:
 * the first unknown, repeated or incomplete item makes the whole result empty, and no partial
 * request is returned.
 */
#include "core/capture/CaptureRequest.h"

#include <array>
#include <charconv>

namespace qv {

namespace {

// The position in this array is the mode number stored in TCaptureRequest::Mode, so reordering the
// names changes what each request means.
constexpr std::array<std::string_view, 3> ModeNames = {"desktop", "window", "client"};

std::optional<int> ModeOf(std::string_view name) {
    for (std::size_t mode = 0; mode < ModeNames.size(); ++mode) {
        if (name == ModeNames[mode]) {
            return static_cast<int>(mode);
        }
    }
    return std::nullopt;
}

/// A delay: decimal digits only (no sign, no blanks), 0..MaxCaptureDelay.
std::optional<int> DelayOf(std::string_view text) {
    int value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    // from_chars accepts a minus sign, so "-0" has to be refused by hand; a plus sign or a blank
    // already fails inside it. Comparing `stop` with the end rejects trailing text such as "5s".
    // The emptiness test comes first because front() needs a character.
    if (text.empty() || text.front() == '-' || error != std::errc() || stop != end ||
        value > MaxCaptureDelay) {
        return std::nullopt;
    }
    return value;
}

} // namespace

std::optional<TCaptureRequest> ParseCaptureArguments(const std::vector<std::string>& arguments) {
    std::optional<int> mode;
    std::optional<int> delay;
    // Arguments are taken as option and value pairs, so an option without its value ends the
    // parse.
    for (std::size_t i = 0; i < arguments.size(); i += 2) {
        if (i + 1 >= arguments.size()) {
            return std::nullopt;
        }
        const std::string& option = arguments[i];
        // The `!mode` test sends a second --capture to the final else, which refuses it; --delay
        // works the same way.
        if (option == "--capture" && !mode) {
            mode = ModeOf(arguments[i + 1]);
            if (!mode) {
                return std::nullopt;
            }
        } else if (option == "--delay" && !delay) {
            delay = DelayOf(arguments[i + 1]);
            if (!delay) {
                return std::nullopt;
            }
        } else {
            return std::nullopt;
        }
    }
    if (!mode) {
        return std::nullopt;
    }
    return TCaptureRequest{*mode, delay.value_or(0)};
}

std::string CaptureRequestText(const TCaptureRequest& request) {
    // at() throws std::out_of_range for a mode outside 0..2 instead of reading past the names.
    std::string text =
        "capture " + std::string(ModeNames.at(static_cast<std::size_t>(request.Mode)));
    if (request.DelaySeconds > 0) {
        text += " delay " + std::to_string(request.DelaySeconds);
    }
    return text;
}

std::optional<TCaptureRequest> ParseCaptureRequestText(std::string_view text) {
    constexpr std::string_view Prefix = "capture ";
    if (text.substr(0, Prefix.size()) != Prefix) {
        return std::nullopt;
    }
    text.remove_prefix(Prefix.size());
    const std::size_t blank = text.find(' ');
    // Without a second blank `blank` is npos, and substr then takes the whole remaining text as
    // the mode.
    const std::optional<int> mode = ModeOf(text.substr(0, blank));
    if (!mode) {
        return std::nullopt;
    }
    if (blank == std::string_view::npos) {
        return TCaptureRequest{*mode, 0};
    }
    constexpr std::string_view Delay = " delay ";
    // `rest` still starts with the blank, which is why the Delay literal begins with one.
    const std::string_view rest = text.substr(blank);
    if (rest.substr(0, Delay.size()) != Delay) {
        return std::nullopt;
    }
    const std::optional<int> delay = DelayOf(rest.substr(Delay.size()));
    if (!delay) {
        return std::nullopt;
    }
    return TCaptureRequest{*mode, *delay};
}

} // namespace qv
