// Settings of the capture history, the countdown and the text recognition's languages, read from
// the [Extras] section of the settings file. They are only read, never written: a file without the
// section stays exactly as the program always wrote it, and the section a user adds is kept by
// every later save.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace qv {

struct TExtraSettings {
    /// [Extras] history_limit: how many captures the history keeps, 0..1000; 0 turns it off.
    int HistoryLimit = 50;
    /// [Extras] countdown_second_ms: how long one second of the countdown lasts, 10..1000
    /// milliseconds. Only tests shorten it.
    int CountdownSecondMs = 1000;
    /// [Extras] ocr_languages: the language data "Copy Text" reads with, joined by "+"
    /// ("deu+eng"); empty means every installed language (ChooseTextLanguages).
    std::string OcrLanguages;
    friend bool operator==(const TExtraSettings&, const TExtraSettings&) = default;
};

/// Reads the [Extras] keys from INI text; an absent or unreadable key takes its default, and a
/// number outside its range is held at the nearest end.
TExtraSettings ParseExtraSettings(std::string_view iniText);

/// Reads the settings file's [Extras] keys; a missing or unreadable file gives the defaults.
TExtraSettings LoadExtraSettings(const std::filesystem::path& iniPath);

} // namespace qv
