#include "core/effects/EffectList.h"

#include "core/base/Exception.h"
#include "core/effects/UImageEffects.h"

#include <utility>

namespace qv {

namespace {

using S = TEffectSettings;

constexpr std::array<TEffectEntry, kEffectCount> kEntries = {{
    // clang-format off
    {"Sepia",          "sepia",       &S::sepia_depth},
    {"Purple Haze",    "purple-haze", &S::purple_depth},
    {"Flaxen",         "flaxen",      nullptr},
    {"Gray scale avg", "gray-avg",    nullptr},
    {"Gray scale adv", "gray-adv",    nullptr},
    {"Negative",       "negative",    nullptr},
    {"Posterize",      "posterize",   &S::posterize_amt},
    {"Solarize",       "solarize",    &S::solarize_amt},
    {"Relief",         "relief",      &S::relief_amt},
    {"Emboss",         "emboss",      &S::emboss_amt},
    {"Threshold",      "threshold",   &S::threshold_amt},
    {"Gold",           "gold",        nullptr},
    {"FarmVille",      "farmville",   nullptr},
    // clang-format on
}};

std::uint8_t Low8(std::int32_t amount) noexcept {
    return static_cast<std::uint8_t>(static_cast<std::uint32_t>(amount) & 0xFFu);
}

void Run(int index, const TEffectSettings& s, TBitmap& image, const TEffectObserver& observer) {
    const TProgressFn& p = observer.Progress;
    switch (index) {
    case 0:
        Sepia(image, Low8(s.sepia_depth), p);
        break;
    case 1:
        PurpleHaze(image, Low8(s.purple_depth), p);
        break;
    case 2:
        Flaxen(image, p);
        break;
    case 3:
        GrayScaleAvg(image, p);
        break;
    case 4:
        GrayScaleAdv(image, p);
        break;
    case 5:
        Negative(image, p);
        break;
    case 6:
        Posterize(image, s.posterize_amt, p);
        break;
    case 7:
        Solarize(image, s.solarize_amt, p);
        break;
    case 8:
        Relief(image, s.relief_amt, p);
        break;
    case 9:
        Emboss(image, s.emboss_amt, p);
        break;
    case 10:
        Threshold(image, s.threshold_amt, SplitColor(s.light_color), SplitColor(s.dark_color), p);
        break;
    case 11:
        Gold(image, p, observer.StepDone);
        return; // Gold has shown each of its steps
    default:
        PaletteMap(image, p);
        break;
    }
    if (observer.StepDone) {
        observer.StepDone(image);
    }
}

} // namespace

std::span<const TEffectEntry, kEffectCount> EffectEntries() noexcept {
    return kEntries;
}

std::optional<int> EffectIndexByCliName(std::string_view name) noexcept {
    for (int i = 0; i < kEffectCount; ++i) {
        if (kEntries[static_cast<std::size_t>(i)].CliName == name) {
            return i;
        }
    }
    return std::nullopt;
}

std::string EffectRowText(int index, const TEffectSettings& settings) {
    if (index < 0 || index >= kEffectCount) {
        throw EInvalidOperation("Effect index out of range: " + std::to_string(index));
    }
    const TEffectEntry& entry = kEntries[static_cast<std::size_t>(index)];
    std::string text(entry.Label);
    if (entry.Amount != nullptr) {
        text += "  " + std::to_string(settings.*entry.Amount);
    }
    return text;
}

std::vector<std::string> EffectRowTexts(const TEffectSettings& settings) {
    std::vector<std::string> rows;
    rows.reserve(kEffectCount);
    for (int i = 0; i < kEffectCount; ++i) {
        rows.push_back(EffectRowText(i, settings));
    }
    return rows;
}

void ApplyEffect(int index, const TEffectSettings& settings, TBitmap& image,
                 const TEffectObserver& observer) {
    if (index < 0 || index >= kEffectCount) {
        throw EInvalidOperation("Effect index out of range: " + std::to_string(index));
    }
    if (!observer.Progress) {
        Run(index, settings, image, observer);
        return;
    }
    // Cancellable: keep the picture as it was, so a cancel puts it back whole.
    TBitmap before = image;
    try {
        Run(index, settings, image, observer);
    } catch (const EAborted&) {
        image = std::move(before);
        throw;
    }
}

} // namespace qv
