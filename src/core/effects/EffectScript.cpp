#include "core/effects/EffectScript.h"

#include "core/base/FileIO.h"
#include "core/base/StrToInt.h"
#include "core/effects/StringListText.h"
#include "core/effects/UImageEffects.h"

#include <utility>

namespace qv {

namespace {

struct TNamedAction {
    std::string_view Name;
    TScriptAction Action;
    bool NeedsValue;
};

constexpr TNamedAction kActions[] = {
    // clang-format off
    {"sepia",       TScriptAction::Sepia,      true},
    {"purple haze", TScriptAction::PurpleHaze, true},
    {"posterize",   TScriptAction::Posterize,  true},
    {"solarize",    TScriptAction::Solarize,   true},
    {"relief",      TScriptAction::Relief,     true},
    {"emboss",      TScriptAction::Emboss,     true},
    {"flaxen",      TScriptAction::Flaxen,     false},
    {"negative",    TScriptAction::Negative,   false},
    {"gold",        TScriptAction::Gold,       false},
    // clang-format on
};

std::uint8_t Low8(std::int32_t value) noexcept {
    return static_cast<std::uint8_t>(static_cast<std::uint32_t>(value) & 0xFFu);
}

void Apply(const TScriptLine& line, TBitmap& image, const TEffectObserver& observer,
           const TProgressFn& progress) {
    const std::int32_t value = line.Value.value_or(0);
    switch (line.Action) {
    case TScriptAction::Sepia:
        Sepia(image, Low8(value), progress);
        break;
    case TScriptAction::PurpleHaze:
        PurpleHaze(image, Low8(value), progress);
        break;
    case TScriptAction::Flaxen:
        Flaxen(image, progress);
        break;
    case TScriptAction::Negative:
        Negative(image, progress);
        break;
    case TScriptAction::Posterize:
        Posterize(image, value, progress);
        break;
    case TScriptAction::Solarize:
        Solarize(image, value, progress);
        break;
    case TScriptAction::Relief:
        Relief(image, value, progress);
        break;
    case TScriptAction::Emboss:
        Emboss(image, value, progress);
        break;
    case TScriptAction::Gold:
        Gold(image, progress, observer.StepDone);
        return; // Gold has shown each of its steps
    default:
        return; // comments, stops and lines that do nothing leave the image alone
    }
    if (observer.StepDone) {
        observer.StepDone(image);
    }
}

void RunLines(std::span<const std::string> lines, TBitmap& image,
              const TScriptCallbacks& callbacks) {
    if (callbacks.Log) {
        callbacks.Log(std::string(kScriptSeparator));
    }
    const TProgressFn& progress = callbacks.Observer.Progress;
    const double count = static_cast<double>(lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (callbacks.Log) {
            callbacks.Log(lines[i]);
        }
        const TScriptLine line = ParseScriptLine(lines[i]);
        if (line.Action == TScriptAction::Stop) {
            return;
        }
        const auto index = static_cast<double>(i);
        Apply(line, image, callbacks.Observer,
              ProgressPart(progress, index / count, (index + 1) / count));
    }
}

} // namespace

std::string ScriptNameKey(std::string_view name) {
    std::string key;
    key.reserve(name.size());
    for (std::size_t i = 0; i < name.size(); ++i) {
        const char c = name[i];
        if (c >= 'A' && c <= 'Z') {
            key.push_back(static_cast<char>(c - 'A' + 'a'));
        } else if (name.substr(i, 2) == "\xC4\xB0") { // capital I with dot above
            key.push_back('i');
            ++i;
        } else if (name.substr(i, 3) == "\xE2\x84\xAA") { // Kelvin sign
            key.push_back('k');
            i += 2;
        } else {
            key.push_back(c);
        }
    }
    return key;
}

TScriptLine ParseScriptLine(std::string_view line) {
    if (!line.empty() && line.front() == '#') {
        return {TScriptAction::Comment, std::nullopt};
    }
    if (line.find('!') != std::string_view::npos) {
        return {TScriptAction::Stop, std::nullopt};
    }
    TScriptLine result;
    std::string_view name = line;
    if (const auto comma = line.find(','); comma != std::string_view::npos) {
        name = line.substr(0, comma);
        result.Value = StrToInt(Trim(line.substr(comma + 1)));
    }
    const std::string key = ScriptNameKey(name);
    for (const TNamedAction& entry : kActions) {
        if (entry.Name == key) {
            if (!entry.NeedsValue || result.Value) {
                result.Action = entry.Action;
            }
            break;
        }
    }
    return result;
}

std::vector<std::string> ReadScriptFile(const std::filesystem::path& path) {
    return DecodeStringList(ReadFileBytes(path));
}

void RunScript(std::span<const std::string> lines, TBitmap& image,
               const TScriptCallbacks& callbacks) {
    if (!callbacks.Observer.Progress) {
        RunLines(lines, image, callbacks);
        return;
    }
    // Cancellable: keep the picture as it was, so a cancel puts the whole run back.
    TBitmap before = image;
    try {
        RunLines(lines, image, callbacks);
    } catch (const EAborted&) {
        image = std::move(before);
        if (callbacks.Log) {
            callbacks.Log(std::string(kScriptCancelledLine));
        }
        throw;
    }
}

} // namespace qv
