// The one crossing between the toolkit's text and file-system paths. Paths travel through the
// program as std::filesystem::path; only here do they become text or come from it, through
// UTF-16, so no narrow code page can change a name on the way.
#pragma once

#include <QString>

#include <filesystem>
#include <string>

namespace qv {

[[nodiscard]] inline std::filesystem::path ToPath(const QString& text) {
    return std::filesystem::path(text.toStdU16String());
}

[[nodiscard]] inline QString FromPath(const std::filesystem::path& path) {
    return QString::fromStdU16String(path.u16string());
}

} // namespace qv
