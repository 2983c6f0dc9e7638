#include "platform/linux/FileUri.h"

#include "core/base/StrToInt.h"

#include <string_view>

namespace qv::platform {

std::string FileUri(const std::filesystem::path& absolutePath) {
    static const char hex[] = "0123456789ABCDEF";
    std::string uri = "file://";
    for (const char c : absolutePath.native()) {
        const auto byte = static_cast<unsigned char>(c);
        const bool letterOrDigit = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
                                   (byte >= '0' && byte <= '9');
        if (letterOrDigit || c == '/' || c == '-' || c == '.' || c == '_' || c == '~') {
            uri += c;
        } else {
            uri += '%';
            uri += hex[byte >> 4];
            uri += hex[byte & 0x0F];
        }
    }
    return uri;
}

std::string LocalPathOfUri(const std::string& uri) {
    constexpr std::string_view scheme = "file://";
    // A NUL, written out or escaped, would end the path early (as the system reads it) and a
    // decoded "/" would split a segment into folders the address does not show: no local file
    // is named that way.
    if (uri.compare(0, scheme.size(), scheme) != 0 || uri.find('\0') != std::string::npos) {
        return {};
    }
    std::string path;
    for (std::size_t i = scheme.size(); i < uri.size(); ++i) {
        if (uri[i] == '%' && i + 2 < uri.size() && HexDigit(uri[i + 1]) >= 0 &&
            HexDigit(uri[i + 2]) >= 0) {
            const char byte = static_cast<char>(HexDigit(uri[i + 1]) * 16 + HexDigit(uri[i + 2]));
            if (byte == '\0' || byte == '/') {
                return {};
            }
            path += byte;
            i += 2;
        } else {
            path += uri[i];
        }
    }
    // "file://host/path": only this machine's files can be read.
    if (path.empty() || path.front() != '/') {
        return {};
    }
    return path;
}

} // namespace qv::platform
