// Feeds arbitrary bytes to the kernel stream reader and the "Kernel" property reader: they must
// refuse bad data with an error, never crash, and accept what they read back unchanged.
#include "core/filters/TCustomFilter.h"

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    qv::TCustomFilter filter;
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    try {
        filter.LoadFromStream(in);
        std::ostringstream out;
        filter.SaveToStream(out);
        const std::string written = out.str();
        if (written.size() > size ||
            written.compare(0, written.size(), reinterpret_cast<const char*>(data),
                            written.size()) != 0) {
            __builtin_trap(); // a stream that loaded must save back to the bytes it came from
        }
    } catch (const qv::Exception&) {
    }
    try {
        filter.ReadKernelProperty({data, size});
    } catch (const qv::Exception&) {
    }
    return 0;
}
