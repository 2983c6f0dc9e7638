/*
 * Keeps INI text as a list of raw lines with a classification beside each, so an edit replaces or
 * adds lines without disturbing the others. Parse builds the list, FindSection locates a header,
 * and Read and Write scan from there to the next header. When a section name occurs twice, only
 * the first is consulted, and keys before the first header are never reached.
 */
#include "core/app/TIniFile.h"

#include "core/base/Exception.h"

#include <algorithm>
#include <cctype>

namespace qv {

namespace {

std::string_view TrimBlanks(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

bool SameText(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               // std::tolower is undefined for negative values other than EOF, so bytes above 127
               // must pass through unsigned char first.
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

} // namespace

TIniFile TIniFile::Parse(std::string_view text) {
    TIniFile ini;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        const std::string_view raw = text.substr(start, end - start);
        TLine line{std::string(raw), {}, false, false};
        const std::string_view trimmed = TrimBlanks(raw);
        if (!trimmed.empty() && trimmed.front() == '[') {
            const auto close = trimmed.find(']');
            line.IsSection = true;
            // For "[Effects] x" the closing bracket is at 8, so 7 characters from index 1 give
            // "Effects". Without a closing bracket, the rest of the line is the name.
            line.Section = std::string(TrimBlanks(trimmed.substr(
                1, close == std::string_view::npos ? std::string_view::npos : close - 1)));
        } else if (!trimmed.empty() && trimmed.front() != ';') {
            // Only the first equals sign splits the line: "a=b=c" is key "a" with value "b=c".
            const auto equals = trimmed.find('=');
            if (equals != std::string_view::npos) {
                line.IsKey = true;
                line.Section = std::string(TrimBlanks(trimmed.substr(0, equals)));
            }
        }
        ini.fLines.push_back(std::move(line));
        // One line end: CR LF counts once.
        start = end;
        if (start < text.size() && text[start] == '\r') {
            ++start;
        }
        if (start < text.size() && text[start] == '\n') {
            ++start;
        }
    }
    return ini;
}

std::optional<std::size_t> TIniFile::FindSection(std::string_view section) const {
    for (std::size_t i = 0; i < fLines.size(); ++i) {
        if (fLines[i].IsSection && SameText(fLines[i].Section, section)) {
            return i;
        }
    }
    return std::nullopt;
}

std::optional<std::string> TIniFile::Read(std::string_view section, std::string_view key,
                                          std::size_t maxLength) const {
    const auto header = FindSection(section);
    if (!header) {
        return std::nullopt;
    }
    for (std::size_t i = *header + 1; i < fLines.size() && !fLines[i].IsSection; ++i) {
        if (fLines[i].IsKey && SameText(fLines[i].Section, key)) {
            const std::string_view text = fLines[i].Text;
            std::string_view value = TrimBlanks(text.substr(text.find('=') + 1));
            // Quotes go only as a matching pair, and the size test keeps a lone quote from
            // counting as both ends. Blanks inside the quotes survive, because trimming came
            // first.
            if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
                value.back() == value.front()) {
                value = value.substr(1, value.size() - 2);
            }
            // The cut counts bytes after the quotes are gone.
            return std::string(value.substr(0, maxLength));
        }
    }
    return std::nullopt;
}

void TIniFile::Write(std::string_view section, std::string_view key, std::string_view value) {
    if (std::any_of(value.begin(), value.end(),
                    [](char c) { return static_cast<unsigned char>(c) < 32 || c == 127; })) {
        throw EInvalidOperation("The value of " + std::string(key) + " in [" +
                                std::string(section) +
                                "] holds a control character (such as a line break) and cannot be "
                                "written to a settings file.");
    }
    std::string text(key);
    text.append("=").append(value);
    TLine line{std::move(text), std::string(key), false, true};
    const auto header = FindSection(section);
    if (!header) {
        std::string sectionLine("[");
        sectionLine.append(section).append("]");
        fLines.push_back({std::move(sectionLine), std::string(section), true, false});
        fLines.push_back(std::move(line));
        return;
    }
    // A section without keys gets the new one directly under its header; otherwise the position
    // moves past each key, so blanks and comments after the last key stay below it.
    std::size_t insertAt = *header + 1;
    for (std::size_t i = *header + 1; i < fLines.size() && !fLines[i].IsSection; ++i) {
        if (fLines[i].IsKey && SameText(fLines[i].Section, key)) {
            // The whole line is replaced, so the key takes the caller's spelling and the old
            // spacing or quotes go.
            fLines[i] = std::move(line);
            return;
        }
        if (fLines[i].IsKey) {
            insertAt = i + 1;
        }
    }
    fLines.insert(fLines.begin() + static_cast<std::ptrdiff_t>(insertAt), std::move(line));
}

std::string TIniFile::Text() const {
    std::string text;
    for (const auto& line : fLines) {
        text += line.Text;
        // Every line gets an end, so text whose last line had none gains one.
        text += "\r\n";
    }
    return text;
}

} // namespace qv
