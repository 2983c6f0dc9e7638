#include "platform/linux/InstanceRequest.h"

namespace qv::platform {

std::optional<std::string> RequestOfReceived(std::string_view received, bool ended) {
    const std::size_t lineEnd = received.find('\n');
    if (lineEnd == std::string_view::npos && received.size() < kLongestRequest && !ended) {
        return std::nullopt;
    }
    const std::string_view line = received.substr(0, lineEnd);
    // A start that said nothing readable still asked to come forward.
    if (line.empty() || line.size() >= kLongestRequest) {
        return std::string("activate");
    }
    return std::string(line);
}

} // namespace qv::platform
