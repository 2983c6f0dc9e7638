// The thirteen entries of the effect list: their labels, the settings that feed them, the row
// texts after relabelling, and applying an entry with the settings. The effects box of the main
// window and quorvane-cli are thin layers over this.
#pragma once

#include "core/app/TSettings.h"
#include "core/base/Progress.h"
#include "core/image/TBitmap.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

/// Observers of a long effect or script: `Progress` may cancel (see TProgressFn); `StepDone`
/// sees the image after each step that the view shows (each of Gold's three steps, each
/// script instruction).
struct TEffectObserver {
    TProgressFn Progress;
    std::function<void(const TBitmap&)> StepDone;
};

/// One row of the effect list.
struct TEffectEntry {
    std::string_view Label;   ///< the row text ("Sepia", "FarmVille")
    std::string_view CliName; ///< the name quorvane-cli's effect command takes
    /// The setting that feeds the amount and is shown after the label, or null.
    std::int32_t TSettings::*Amount;
    /// The view shows each of the effect's steps as it is done (Gold's three), not only the end.
    bool ShowsEachStep;
    /// Effect scripts take it, by its label lower-cased ("purple haze").
    bool InScripts;
    /// The effect of `source` into `image` (which may be `source`) with the amounts of
    /// `settings`; reports each shown step.
    void (*Action)(const TBitmap& source, TBitmap& image, const TSettings& settings,
                   const TEffectObserver& observer);
};

inline constexpr int kEffectCount = 13;

/// The entries in list order (index 0 "Sepia" .. 12 "FarmVille").
std::span<const TEffectEntry, kEffectCount> EffectEntries() noexcept;

/// The index of the entry with this CLI name, or nothing.
std::optional<int> EffectIndexByCliName(std::string_view name) noexcept;

/// The text of row `index` after relabelling: the label, exactly two spaces and the amount in
/// decimal for the seven entries with an amount ("Sepia  20"); the label alone for the others.
std::string EffectRowText(int index, const TSettings& settings);

/// All thirteen row texts, as the relabelling writes them.
std::vector<std::string> EffectRowTexts(const TSettings& settings);

/// The default amount of every entry that takes one, by CLI name in list order
/// ("sepia 20, purple-haze 20, ..."), as the command line's help and manual page give them.
std::string EffectAmountDefaults();

/// What "Apply Effect" says when no row is selected.
inline constexpr std::string_view kSelectEffectMessage = "Select an image effect.";

/// Runs the action of entry `index` (0..12) on `image` with the amounts of `settings`: Sepia and
/// Purple Haze take the low 8 bits of their amount, Threshold the two colours split into bytes.
/// Throws EInvalidOperation for an index outside 0..12 and passes the routines' errors on
/// (Posterize with 0). When `observer.Progress` cancels, throws EAborted and leaves `image` as
/// it was before the call (the work then runs on a copy).
void ApplyEffect(int index, const TSettings& settings, TBitmap& image,
                 const TEffectObserver& observer = {});

/// As above, reading `source` and writing the result into `result` in the same pass, the memory
/// `result` holds reused when large enough; `source` is never changed. When `observer.Progress`
/// cancels, throws EAborted with `result` partly done. `source` and `result` may be the same.
void ApplyEffect(int index, const TSettings& settings, const TBitmap& source, TBitmap& result,
                 const TEffectObserver& observer = {});

} // namespace qv
