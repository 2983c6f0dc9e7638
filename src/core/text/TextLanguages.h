// Which of the installed language data the text recognition reads with.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qv {

/// The languages to recognise with, joined by "+" as the engine takes them. `configured` (the
/// [Extras] ocr_languages setting) is used as written when it is not blank. Otherwise every
/// language of `installed` (the engine's data names, "eng", "deu", "script/Latin") that reads
/// text: orientation and script detection ("osd"), the script models ("script/...") and the
/// equation data ("equ", which the neural engine cannot load) are left out. English comes first
/// where installed, as the engine leans on the first language; the others follow sorted. With
/// nothing usable installed, "eng", so that the engine's error names what to install.
std::string ChooseTextLanguages(const std::vector<std::string>& installed,
                                std::string_view configured);

} // namespace qv
