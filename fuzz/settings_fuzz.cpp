// Feeds arbitrary text to the settings reader and writer: no crash, what is written reads back as
// the same settings, and a value from outside (the screen cast's token, a hosting text) either is
// refused, when it holds a control character, or reads back as written without adding a line.
// The first byte tells how many of the following bytes are that value; the rest is the file.
#include "core/app/TIniFile.h"
#include "core/app/TSettings.h"
#include "core/base/Exception.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

bool HasControlCharacter(std::string_view text) {
    return std::any_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 32 || c == 127; });
}

std::size_t LineCount(std::string_view text) {
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

// The value as the reader gives it back: blanks trimmed, one pair of quotes taken off.
std::string ReadBack(std::string_view value) {
    const auto first = value.find_first_not_of(' ');
    value = first == std::string_view::npos ? std::string_view() : value.substr(first);
    value = value.substr(0, value.find_last_not_of(' ') + 1);
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front()) {
        value = value.substr(1, value.size() - 2);
    }
    return std::string(value.substr(0, 2047));
}

// The file read and merged again: the same settings, unless a text holds a control character,
// which the writer refuses.
void CheckMerge(std::string_view text) {
    const qv::TSettings settings = qv::ParseSettings(text);
    const bool refused =
        HasControlCharacter(settings.URL_name) || HasControlCharacter(settings.URL_location);
    std::string merged;
    try {
        merged = qv::MergeSettings(text, settings);
    } catch (const qv::EInvalidOperation&) {
        if (!refused) {
            std::abort();
        }
        return;
    }
    if (refused) {
        std::abort();
    }
    // A text in quotes loses them when read back, as the private-profile service does.
    if (!(qv::ParseSettings(merged) == settings) &&
        ReadBack(settings.URL_name) == settings.URL_name &&
        ReadBack(settings.URL_location) == settings.URL_location) {
        std::abort();
    }
}

// One value written into the file: refused with a control character; otherwise it reads back as
// written and every other setting as before, and the file grows by at most its section and key.
void CheckValue(std::string_view value, std::string_view text) {
    qv::TIniFile ini = qv::TIniFile::Parse(text);
    const std::string before = ini.Text();
    try {
        ini.Write("Hosting", "URL_name", value);
    } catch (const qv::EInvalidOperation&) {
        if (!HasControlCharacter(value) || ini.Text() != before) {
            std::abort();
        }
        return;
    }
    if (HasControlCharacter(value)) {
        std::abort();
    }
    const std::string after = ini.Text();
    qv::TSettings expected = qv::ParseSettings(before);
    expected.URL_name = ReadBack(value);
    if (!(qv::ParseSettings(after) == expected) || LineCount(after) > LineCount(before) + 2) {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    CheckMerge(input);
    if (!input.empty()) {
        const std::size_t length = std::min<std::size_t>(data[0], input.size() - 1);
        CheckValue(input.substr(1, length), input.substr(1 + length));
    }
    return 0;
}
