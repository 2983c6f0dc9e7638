/*
 * Holds the effect list as one constant table and derives the row texts, the name lookup, the
 * defaults and the running of effects from it. A table row pairs its labels with a pointer to the
 * TSettings member that feeds it and a captureless lambda that calls the routine. Both ApplyEffect
 * overloads check the index through Entry and go through Run, which calls the lambda and sees to
 * the StepDone report. They differ in where the result goes: the first protects its image from a
 * cancel, the second writes straight into the caller's bitmap.
 */
#include "core/effects/EffectList.h"

#include "core/base/Exception.h"
#include "core/effects/UImageEffects.h"

#include <array>
#include <utility>

namespace qv {

namespace {

using S = TSettings;
using O = TEffectObserver;
using B = TBitmap;

// Keeps the amount modulo 256 instead of clamping it: 300 becomes 44 and -1 becomes 255. Going
// through unsigned makes the mask work on the two's complement bits of a negative amount.
std::uint8_t Low8(std::int32_t amount) noexcept {
    return static_cast<std::uint8_t>(static_cast<std::uint32_t>(amount) & 0xFFu);
}

// clang-format off
constexpr std::array<TEffectEntry, kEffectCount> kEntries = {{
    {"Sepia",          "sepia",       &S::sepia_depth,   false, true,
     [](const B& f, B& b, const S& s, const O& o) {
         Sepia(f, b, Low8(s.sepia_depth), o.Progress); }},
    {"Purple Haze",    "purple-haze", &S::purple_depth,  false, true,
     [](const B& f, B& b, const S& s, const O& o) {
         PurpleHaze(f, b, Low8(s.purple_depth), o.Progress); }},
    {"Flaxen",         "flaxen",      nullptr,           false, true,
     [](const B& f, B& b, const S&, const O& o) { Flaxen(f, b, o.Progress); }},
    {"Gray scale avg", "gray-avg",    nullptr,           false, false,
     [](const B& f, B& b, const S&, const O& o) { GrayScaleAvg(f, b, o.Progress); }},
    {"Gray scale adv", "gray-adv",    nullptr,           false, false,
     [](const B& f, B& b, const S&, const O& o) { GrayScaleAdv(f, b, o.Progress); }},
    {"Negative",       "negative",    nullptr,           false, true,
     [](const B& f, B& b, const S&, const O& o) { Negative(f, b, o.Progress); }},
    {"Posterize",      "posterize",   &S::posterize_amt, false, true,
     [](const B& f, B& b, const S& s, const O& o) {
         // The amount goes on in full, not cut to 8 bits as for Sepia, so zero and negative values
         // reach the routine, which may throw.
         Posterize(f, b, s.posterize_amt, o.Progress); }},
    {"Solarize",       "solarize",    &S::solarize_amt,  false, true,
     [](const B& f, B& b, const S& s, const O& o) { Solarize(f, b, s.solarize_amt, o.Progress); }},
    {"Relief",         "relief",      &S::relief_amt,    false, true,
     [](const B& f, B& b, const S& s, const O& o) { Relief(f, b, s.relief_amt, o.Progress); }},
    {"Emboss",         "emboss",      &S::emboss_amt,    false, true,
     [](const B& f, B& b, const S& s, const O& o) { Emboss(f, b, s.emboss_amt, o.Progress); }},
    {"Threshold",      "threshold",   &S::threshold_amt, false, false,
     [](const B& f, B& b, const S& s, const O& o) {
         // Besides its amount, Threshold reads two colours from the settings; the Amount pointer
         // covers only the level, so the row text shows just that.
         Threshold(f, b, s.threshold_amt, SplitColor(s.light_color), SplitColor(s.dark_color),
                   o.Progress);
     }},
    {"Gold",           "gold",        nullptr,           true,  true,
     [](const B& f, B& b, const S&, const O& o) { Gold(f, b, o.Progress, o.StepDone); }},
    {"FarmVille",      "farmville",   nullptr,           false, false,
     [](const B& f, B& b, const S&, const O& o) { PaletteMap(f, b, o.Progress); }},
}};
// clang-format on

const TEffectEntry& Entry(int index) {
    // Tested while still signed: the cast below would turn -1 into a huge index.
    if (index < 0 || index >= kEffectCount) {
        throw EInvalidOperation("Effect index out of range: " + std::to_string(index));
    }
    return kEntries[static_cast<std::size_t>(index)];
}

void Run(const TEffectEntry& entry, const TSettings& settings, const TBitmap& source,
         TBitmap& image, const TEffectObserver& observer) {
    // A throw from the effect, a cancel included, skips the StepDone report below.
    entry.Action(source, image, settings, observer);
    // An effect that shows its steps has reported the last one itself.
    if (!entry.ShowsEachStep && observer.StepDone) {
        observer.StepDone(image);
    }
}

} // namespace

std::span<const TEffectEntry, kEffectCount> EffectEntries() noexcept {
    // The table has static storage, so the span stays valid for the whole run of the program.
    return kEntries;
}

std::optional<int> EffectIndexByCliName(std::string_view name) noexcept {
    for (int i = 0; i < kEffectCount; ++i) {
        // An exact, case-sensitive match: "gray-avg" is found, "Gray-Avg" is not.
        if (kEntries[static_cast<std::size_t>(i)].CliName == name) {
            return i;
        }
    }
    return std::nullopt;
}

std::string EffectRowText(int index, const TSettings& settings) {
    const TEffectEntry& entry = Entry(index);
    std::string text(entry.Label);
    if (entry.Amount != nullptr) {
        // The member pointer picks this entry's own field out of the settings, so a sepia_depth of
        // 20 gives "Sepia  20".
        text += "  " + std::to_string(settings.*entry.Amount);
    }
    return text;
}

std::vector<std::string> EffectRowTexts(const TSettings& settings) {
    std::vector<std::string> rows;
    rows.reserve(kEffectCount);
    for (int i = 0; i < kEffectCount; ++i) {
        rows.push_back(EffectRowText(i, settings));
    }
    return rows;
}

std::string EffectAmountDefaults() {
    // Default-constructed settings are the single source of the amounts, so the text follows a
    // changed default by itself.
    const TSettings defaults;
    std::string text;
    for (const TEffectEntry& entry : kEntries) {
        if (entry.Amount != nullptr) {
            // The separator is left out while the text is empty, so entries without an amount,
            // wherever they stand, leave no stray comma.
            text += (text.empty() ? "" : ", ") + std::string(entry.CliName) + ' ' +
                    std::to_string(defaults.*entry.Amount);
        }
    }
    return text;
}

void ApplyEffect(int index, const TSettings& settings, TBitmap& image,
                 const TEffectObserver& observer) {
    const TEffectEntry& entry = Entry(index);
    // Without a Progress callback there is no cancel to guard against, so the effect runs in place
    // and the second bitmap is saved.
    if (!observer.Progress) {
        Run(entry, settings, image, image, observer);
        return;
    }
    // Cancellable: the effect reads the picture and writes a new one, so a cancel has nothing
    // to put back.
    TBitmap result;
    Run(entry, settings, image, result, observer);
    // Reached only when Run returned normally; any exception leaves before this move, with the
    // caller's image untouched. Until then StepDone has been shown `result`, not `image`.
    image = std::move(result);
}

void ApplyEffect(int index, const TSettings& settings, const TBitmap& source, TBitmap& result,
                 const TEffectObserver& observer) {
    // No working copy here: a caller that passes the same bitmap twice and allows a cancel must
    // keep its own.
    Run(Entry(index), settings, source, result, observer);
}

} // namespace qv
