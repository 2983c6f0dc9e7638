// "quorvane --capture desktop|window|client [--delay S]": the command line's capture request and
// the text that carries it to a running instance.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

/// The longest delay before a capture, in seconds.
inline constexpr int MaxCaptureDelay = 60;

struct TCaptureRequest {
    int Mode = 0;         ///< CaptureWindow mode: 0 desktop, 1 window, 2 client area
    int DelaySeconds = 0; ///< 0..MaxCaptureDelay
    friend bool operator==(const TCaptureRequest&, const TCaptureRequest&) = default;
};

/// Reads the arguments after the program's name: "--capture MODE" with an optional
/// "--delay S" before or after it (S a whole number 0..60). Nothing for anything else.
std::optional<TCaptureRequest> ParseCaptureArguments(const std::vector<std::string>& arguments);

/// The request as a running instance is asked: "capture desktop", or "capture desktop delay 5"
/// when there is a delay (so an older instance's reading of the plain form stays valid).
std::string CaptureRequestText(const TCaptureRequest& request);

/// Reads CaptureRequestText's form; nothing for any other text.
std::optional<TCaptureRequest> ParseCaptureRequestText(std::string_view text);

} // namespace qv
