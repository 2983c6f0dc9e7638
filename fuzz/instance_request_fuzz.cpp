// Feeds arbitrary bytes to the reader of the requests that later starts send the running
// instance, in every split a connection may deliver them in: a request is one line of fewer than
// 256 bytes, and once the bytes so far make one, more bytes never change it.
#include "platform/linux/InstanceRequest.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using qv::platform::RequestOfReceived;
    const std::string_view received(reinterpret_cast<const char*>(data), size);
    const std::optional<std::string> whole = RequestOfReceived(received, true);
    if (!whole || whole->empty() || whole->size() >= qv::platform::kLongestRequest ||
        whole->find('\n') != std::string::npos) {
        std::abort();
    }
    // Past the longest request every prefix has decided.
    const std::size_t last = std::min(size, qv::platform::kLongestRequest + 1);
    for (std::size_t length = 0; length <= last; ++length) {
        const std::optional<std::string> early =
            RequestOfReceived(received.substr(0, length), false);
        if (early && *early != *whole) {
            std::abort();
        }
    }
    return 0;
}
