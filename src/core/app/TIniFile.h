// An INI file held in memory, read and written the way the system's private-profile service
// does: sections and keys compared without regard to case, values trimmed, everything else kept.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

class TIniFile {
public:
    /// Parses INI text (CR LF, LF or CR line ends). Never fails: lines that are neither a
    /// section header nor a key=value pair are kept as they are.
    static TIniFile Parse(std::string_view text);

    /// The value of a key, trimmed of blanks and of one pair of surrounding quotes, cut to
    /// `maxLength` characters; nothing when the section or key is absent.
    [[nodiscard]] std::optional<std::string> Read(std::string_view section, std::string_view key,
                                                  std::size_t maxLength = 2047) const;

    /// Sets a key, creating the section (at the end) and the key (after the section's last key)
    /// when missing. Other sections, keys and comments stay as they were. A value holding a
    /// control character (a line break, tab, NUL, any code below 32, or 127) is refused with
    /// EInvalidOperation naming the key, and nothing changes: a line break would start a line of
    /// its own, so a value from outside could add keys or sections.
    void Write(std::string_view section, std::string_view key, std::string_view value);

    /// The whole file as text with CR LF line ends.
    [[nodiscard]] std::string Text() const;

private:
    struct TLine {
        std::string Text;
        std::string Section; ///< section header name, or the key of a key=value line
        bool IsSection = false;
        bool IsKey = false;
    };
    [[nodiscard]] std::optional<std::size_t> FindSection(std::string_view section) const;
    std::vector<TLine> fLines;
};

} // namespace qv
