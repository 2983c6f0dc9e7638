// The thirteen entries of the effect list: their labels, the settings that feed them, the row
// texts after relabelling, and applying entry N with the settings. The effects box of the main
// window and quorvane-cli are thin layers over this.
#pragma once

#include "core/base/TColor.h"
#include "core/effects/EffectProgress.h"
#include "core/image/TBitmap.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

/// The nine effect settings, named by their keys in the settings file, with their defaults.
struct TEffectSettings {
    std::int32_t sepia_depth = 20;
    std::int32_t purple_depth = 20;
    std::int32_t posterize_amt = 25;
    std::int32_t solarize_amt = 128;
    std::int32_t relief_amt = 80;
    std::int32_t emboss_amt = 0;
    std::int32_t threshold_amt = 120;
    TColor light_color = 0xFFFFFF;
    TColor dark_color = 0x20206C;
    friend bool operator==(const TEffectSettings&, const TEffectSettings&) = default;
};

/// One row of the effect list.
struct TEffectEntry {
    std::string_view Label;   ///< the row text ("Sepia", "FarmVille")
    std::string_view CliName; ///< the name quorvane-cli's effect command takes
    /// The setting that feeds the amount and is shown after the label, or null.
    std::int32_t TEffectSettings::*Amount;
};

inline constexpr int kEffectCount = 13;

/// The entries in list order (index 0 "Sepia" .. 12 "FarmVille").
std::span<const TEffectEntry, kEffectCount> EffectEntries() noexcept;

/// The index of the entry with this CLI name, or nothing.
std::optional<int> EffectIndexByCliName(std::string_view name) noexcept;

/// The text of row `index` after relabelling: the label, exactly two spaces and the amount in
/// decimal for the seven entries with an amount ("Sepia  20"); the label alone for the others.
std::string EffectRowText(int index, const TEffectSettings& settings);

/// All thirteen row texts, as the relabelling writes them.
std::vector<std::string> EffectRowTexts(const TEffectSettings& settings);

/// What "Apply Effect" says when no row is selected.
inline constexpr std::string_view kSelectEffectMessage = "Select an image effect.";

/// Observers of a long effect or script: `Progress` may cancel (see TProgressFn); `StepDone`
/// sees the image after each step that the view shows (each of Gold's three steps, each
/// script instruction).
struct TEffectObserver {
    TProgressFn Progress;
    std::function<void(const TBitmap&)> StepDone;
};

/// Runs the action of entry `index` (0..12) on `image` with the amounts of `settings`: Sepia and
/// Purple Haze take the low 8 bits of their amount, Threshold the two colours split into bytes.
/// Throws EInvalidOperation for an index outside 0..12 and passes the routines' errors on
/// (Posterize with 0). When `observer.Progress` cancels, throws EAborted and leaves `image` as
/// it was before the call (the work then runs on a copy).
void ApplyEffect(int index, const TEffectSettings& settings, TBitmap& image,
                 const TEffectObserver& observer = {});

} // namespace qv
