// Feeds arbitrary text to the settings reader and writer: no crash, and what is written reads
// back as the same settings.
#include "core/app/TSettings.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const qv::TSettings settings = qv::ParseSettings(text);
    const std::string merged = qv::MergeSettings(text, settings);
    if (!(qv::ParseSettings(merged) == settings)) {
        // Texts with line breaks cannot survive a key=value line, and a text in quotes loses
        // them when read back (as the private-profile service does); everything else must.
        auto survives = [](const std::string& value) {
            return value.find_first_of("\r\n") == std::string::npos &&
                   !(value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
                     value.back() == value.front());
        };
        if (survives(settings.URL_name) && survives(settings.URL_location)) {
            std::abort();
        }
    }
    return 0;
}
