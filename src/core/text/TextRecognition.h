// Text recognition: the words in a picture as text, read by the Tesseract engine. A build option
// (QV_WITH_OCR); a build without it says so when asked.
#pragma once

#include "core/base/Progress.h"
#include "core/image/TBitmap.h"

#include <string>
#include <vector>

namespace qv {

/// Whether this build can recognise text.
bool TextRecognitionAvailable() noexcept;

/// The names of the language data the engine finds installed ("eng", "osd", ...), in its order;
/// empty without text recognition or without any data.
std::vector<std::string> InstalledTextLanguages();

/// The text of `picture`, lines separated by "\n", without trailing blank lines or blanks; ""
/// when it holds no text. `languages` names the engine's language data, several joined by "+"
/// ("eng", "deu+eng"). `progress` sees the fraction done and may stop the work (EAborted).
/// Throws Exception with a message naming what is missing when the language data is not
/// installed or the build has no text recognition, and EInvalidOperation for an empty picture.
/// Safe to call from any thread; each call uses an engine of its own.
std::string RecogniseText(const TBitmap& picture, const std::string& languages = "eng",
                          const TProgressFn& progress = {});

} // namespace qv
