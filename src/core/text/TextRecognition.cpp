#include "core/text/TextRecognition.h"

#include "core/base/Exception.h"

#include <algorithm>
#include <cctype>
#include <vector>

#if QV_WITH_OCR
#include <memory>
#include <tesseract/baseapi.h>
#include <tesseract/ocrclass.h>
#endif

namespace qv {

namespace {

void CheckLanguages(const std::string& languages) {
    const bool plain =
        !languages.empty() && std::all_of(languages.begin(), languages.end(), [](char c) {
            return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                   c == '_' || c == '+' || c == '-';
        });
    if (!plain) {
        // Names only: a path or anything else reaches no file outside the engine's data folder.
        throw Exception("'" + languages + "' is not a language name such as eng or deu+eng");
    }
}

} // namespace

#if QV_WITH_OCR

namespace {

/// Removes trailing blanks of each line and blank lines at the end (the engine ends every
/// paragraph with an empty line).
std::string TidyText(const std::string& text) {
    std::string tidy;
    std::string line;
    for (const char c : text + "\n") {
        if (c == '\n') {
            while (!line.empty() && (line.back() == ' ' || line.back() == '\t' ||
                                     line.back() == '\r' || line.back() == '\f')) {
                line.pop_back();
            }
            tidy += line;
            tidy += '\n';
            line.clear();
        } else {
            line += c;
        }
    }
    while (!tidy.empty() && tidy.back() == '\n') {
        tidy.pop_back();
    }
    return tidy;
}

/// Debian's package of a language's data: tesseract-ocr-chi-sim holds chi_sim.
std::string DebianPackageOf(std::string language) {
    std::replace(language.begin(), language.end(), '_', '-');
    std::transform(language.begin(), language.end(), language.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return "tesseract-ocr-" + language;
}

/// The first of the "+"-joined `languages` that `present` lacks; "" when it has them all.
std::string MissingLanguage(const std::string& languages, const std::vector<std::string>& present) {
    std::size_t start = 0;
    while (start <= languages.size()) {
        const std::size_t end = std::min(languages.find('+', start), languages.size());
        std::string name = languages.substr(start, end - start);
        if (!name.empty() && std::find(present.begin(), present.end(), name) == present.end()) {
            return name;
        }
        start = end + 1;
    }
    return {};
}

[[noreturn]] void ThrowNotInstalled(const std::string& language) {
    throw Exception("The text recognition data for '" + language +
                    "' is not installed (Debian: " + DebianPackageOf(language) + ")");
}

/// Screen text is small; the engine reads glyphs best at about 30 pixels high.
constexpr int Enlargement = 3;

struct TRecognitionWatch {
    const TProgressFn* Progress = nullptr;
    tesseract::ETEXT_DESC* Monitor = nullptr;
    bool Stopped = false;
};

bool CancelAsked(void* data, int /*words*/) {
    auto* watch = static_cast<TRecognitionWatch*>(data);
    if (watch->Progress != nullptr && *watch->Progress &&
        !(*watch->Progress)(watch->Monitor->progress / 100.0)) {
        watch->Stopped = true;
    }
    return watch->Stopped;
}

/// The picture as 8-bit grey, each pixel repeated `Enlargement` times in both directions.
std::vector<std::uint8_t> EnlargedGrey(const TBitmap& picture) {
    TBitmap rgb = picture;
    rgb.SetPixelFormat(pf24bit);
    const int width = rgb.Width() * Enlargement;
    std::vector<std::uint8_t> grey(static_cast<std::size_t>(width) *
                                   static_cast<std::size_t>(rgb.Height() * Enlargement));
    std::uint8_t* out = grey.data();
    std::vector<std::uint8_t> row(static_cast<std::size_t>(width));
    for (int y = 0; y < rgb.Height(); ++y) {
        const std::uint8_t* p = rgb.ScanLine(y);
        for (int x = 0; x < rgb.Width(); ++x, p += 3) {
            // ITU-R BT.601 luma in integers.
            const auto luma =
                static_cast<std::uint8_t>((114 * p[0] + 587 * p[1] + 299 * p[2]) / 1000);
            std::fill_n(row.begin() + (x * Enlargement), Enlargement, luma);
        }
        for (int copy = 0; copy < Enlargement; ++copy, out += width) {
            std::copy(row.begin(), row.end(), out);
        }
    }
    return grey;
}

} // namespace

bool TextRecognitionAvailable() noexcept {
    return true;
}

std::vector<std::string> InstalledTextLanguages() {
    tesseract::TessBaseAPI engine;
    // The engine lists its data folder only once initialised; it keeps that folder even when
    // English is missing and the initialisation fails, so the list is read either way.
    static_cast<void>(engine.Init(nullptr, "eng", tesseract::OEM_LSTM_ONLY));
    std::vector<std::string> languages;
    engine.GetAvailableLanguagesAsVector(&languages);
    return languages;
}

std::string RecogniseText(const TBitmap& picture, const std::string& languages,
                          const TProgressFn& progress) {
    CheckLanguages(languages);
    if (picture.Width() <= 0 || picture.Height() <= 0) {
        throw EInvalidOperation("There is no picture to read text from");
    }
    tesseract::TessBaseAPI engine;
    if (engine.Init(nullptr, languages.c_str(), tesseract::OEM_LSTM_ONLY) != 0) {
        const std::string missing = MissingLanguage(languages, InstalledTextLanguages());
        ThrowNotInstalled(missing.empty() ? languages : missing);
    }
    // The engine goes on with the languages it found and only prints the others' names.
    std::vector<std::string> loaded;
    engine.GetLoadedLanguagesAsVector(&loaded);
    if (const std::string missing = MissingLanguage(languages, loaded); !missing.empty()) {
        ThrowNotInstalled(missing);
    }
    engine.SetPageSegMode(tesseract::PSM_AUTO);
    const std::vector<std::uint8_t> grey = EnlargedGrey(picture);
    const int width = picture.Width() * Enlargement;
    const int height = picture.Height() * Enlargement;
    engine.SetImage(grey.data(), width, height, 1, width);
    // Given, the resolution is not guessed (nor the guess printed).
    engine.SetSourceResolution(96 * Enlargement);
    tesseract::ETEXT_DESC monitor;
    TRecognitionWatch watch{&progress, &monitor};
    monitor.cancel = &CancelAsked;
    monitor.cancel_this = &watch;
    const int failed = engine.Recognize(&monitor);
    if (watch.Stopped) {
        throw EAborted();
    }
    if (failed != 0) {
        throw Exception("The text could not be recognised");
    }
    const std::unique_ptr<char[]> text(engine.GetUTF8Text());
    ReportProgress(progress, 1.0);
    return text ? TidyText(text.get()) : std::string();
}

#else // QV_WITH_OCR

bool TextRecognitionAvailable() noexcept {
    return false;
}

std::vector<std::string> InstalledTextLanguages() {
    return {};
}

std::string RecogniseText(const TBitmap&, const std::string& languages, const TProgressFn&) {
    CheckLanguages(languages);
    throw Exception("Text recognition is not available in this build (built without Tesseract)");
}

#endif // QV_WITH_OCR

} // namespace qv
