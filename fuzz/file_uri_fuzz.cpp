// Feeds arbitrary text to the file-address decoder that reads the portal's screenshot address:
// what it accepts is an absolute path without a NUL, and the program's own address of that path
// decodes back to it.
#include "platform/linux/FileUri.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string uri(reinterpret_cast<const char*>(data), size);
    const std::string path = qv::platform::LocalPathOfUri(uri);
    if (path.empty()) {
        return 0;
    }
    if (path.front() != '/' || path.find('\0') != std::string::npos ||
        qv::platform::LocalPathOfUri(qv::platform::FileUri(path)) != path) {
        std::abort();
    }
    return 0;
}
