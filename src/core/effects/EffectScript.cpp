/*
 * Turns lines of text into effect list calls and runs them one after another over a single bitmap.
 * RunScript hands the lines to RunLines, which logs each, classifies it with ParseScriptLine and
 * gives it to Apply, so an instruction works on the result of the one before. Script names and
 * list labels both pass through ScriptNameKey before they are compared. Only RunScript holds a
 * copy of the picture, and only when a Progress callback could cancel.
 */
#include "core/effects/EffectScript.h"

#include "core/base/FileIO.h"
#include "core/base/StrToInt.h"
#include "core/effects/StringListText.h"
#include "core/effects/UImageEffects.h"

#include <utility>

namespace qv {

namespace {

void Apply(const TScriptLine& line, TBitmap& image, const TEffectObserver& observer,
           const TProgressFn& progress) {
    // Comments, stops and lines that do nothing leave the image alone.
    if (line.Action != TScriptAction::Effect) {
        return;
    }
    // The value stands in for the entry's setting, so the effect takes it as the effects box's
    // amount (Sepia and Purple Haze its low 8 bits).
    const TEffectEntry& entry = EffectEntries()[static_cast<std::size_t>(line.Effect)];
    TSettings settings;
    if (entry.Amount != nullptr) {
        settings.*entry.Amount = line.Value.value_or(0);
    }
    // This overload works in place and makes no copy per instruction; putting the picture back
    // after a cancel is left to RunScript.
    ApplyEffect(line.Effect, settings, image, image, {progress, observer.StepDone});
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
            // Logged before parsing, so a line whose value makes ParseScriptLine throw is the last
            // one in the log.
            callbacks.Log(lines[i]);
        }
        const TScriptLine line = ParseScriptLine(lines[i]);
        if (line.Action == TScriptAction::Stop) {
            return;
        }
        const auto index = static_cast<double>(i);
        // Each line gets an equal share of the progress, comments too: the second of four lines
        // covers 0.25 to 0.5.
        Apply(line, image, callbacks.Observer,
              ProgressPart(progress, index / count, (index + 1) / count));
    }
}

} // namespace

std::vector<std::string> ScriptEffectNames() {
    std::vector<std::string> names;
    for (const TEffectEntry& entry : EffectEntries()) {
        if (entry.InScripts) {
            names.push_back(ScriptNameKey(entry.Label));
        }
    }
    return names;
}

std::string ScriptNameKey(std::string_view name) {
    std::string key;
    key.reserve(name.size());
    for (std::size_t i = 0; i < name.size(); ++i) {
        const char c = name[i];
        // Plain ASCII arithmetic keeps the result independent of the locale. The substr calls
        // below stop at the end of the name, so a cut-off UTF-8 sequence simply fails to match and
        // is copied byte by byte.
        if (c >= 'A' && c <= 'Z') {
            key.push_back(static_cast<char>(c - 'A' + 'a'));
        } else if (name.substr(i, 2) == "\xC4\xB0") { // capital I with dot above
            key.push_back('i');
            // Skips the second byte of the letter; the loop's own step passes the first.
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
    // Comes before the comma test, so "sepia, 20!" stops the run instead of failing on "20!".
    if (line.find('!') != std::string_view::npos) {
        return {TScriptAction::Stop, std::nullopt};
    }
    TScriptLine result;
    std::string_view name = line;
    if (const auto comma = line.find(','); comma != std::string_view::npos) {
        name = line.substr(0, comma);
        // "sepia, 20" gives 20, while "sepia, 20, 5" throws, because all text after the first
        // comma is the value. The name keeps its blanks: "sepia , 20" looks for "sepia " and ends
        // as Nothing.
        result.Value = StrToInt(Trim(line.substr(comma + 1)));
    }
    const std::string key = ScriptNameKey(name);
    const auto entries = EffectEntries();
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].InScripts && ScriptNameKey(entries[i].Label) == key) {
            // A name whose effect takes an amount needs a value.
            if (entries[i].Amount == nullptr || result.Value) {
                // A value given to an effect without an amount is accepted and later ignored:
                // "negative, 5" runs like "negative".
                result.Action = TScriptAction::Effect;
                result.Effect = static_cast<int>(i);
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
        // Only a cancel restores the picture; other exceptions pass this handler by and leave the
        // finished instructions applied.
        image = std::move(before);
        if (callbacks.Log) {
            callbacks.Log(std::string(kScriptCancelledLine));
        }
        throw;
    }
}

} // namespace qv
