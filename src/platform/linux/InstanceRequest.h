// The line a later start sends to the running instance over the activation channel.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace qv::platform {

/// The longest request a later start may send, its line end included; more counts as a plain
/// start. Room for a file name of the longest path the system allows (4096 bytes), written in
/// hexadecimal.
inline constexpr std::size_t kLongestRequest = 8448;

/// The request in `received`, the bytes a later start has sent so far: its first line once that
/// line has ended, once the bytes reach kLongestRequest, or once `ended` says the start sends no
/// more (it closed the connection or ran out of time). An empty or too long line is "activate",
/// the plain start's request. Nothing while more may come.
std::optional<std::string> RequestOfReceived(std::string_view received, bool ended);

} // namespace qv::platform
