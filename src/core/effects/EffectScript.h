// Effect scripts: text files that list effects, one per line, and the runner that applies them.
//
// A line is, tested in this order: a comment (first character '#'); a stop (contains '!'
// anywhere): the run ends there without applying it; an instruction with a value (contains ','):
// the text before the first comma is the name, the trimmed text after it the value, read as a
// 32-bit integer for every such line before the name is looked at; an instruction without a
// value (the whole line is the name). Names are compared lower-cased with nothing trimmed.
#pragma once

#include "core/effects/EffectList.h"
#include "core/image/TBitmap.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

/// The separator the runner logs before the first line.
inline constexpr std::string_view kScriptSeparator = "- - - - - - - - - - - - - - - -";

/// The line logged after the lines of a run that was cancelled: the picture is back as it was
/// before the run, so none of the lines logged since the separator took effect.
inline constexpr std::string_view kScriptCancelledLine =
    "- - - - run cancelled, the image is as before - - - -";

/// The script names of the effect list's entries that scripts take (their labels lower-cased:
/// "sepia", "purple haze", ...), in list order, as the script editor lists them.
std::vector<std::string> ScriptEffectNames();

/// What a script line asks for.
enum class TScriptAction {
    Comment,
    Stop,
    Nothing, ///< an unknown name, or a name that needs a value written without one
    Effect,  ///< the effect list's entry `TScriptLine::Effect`
};

struct TScriptLine {
    TScriptAction Action = TScriptAction::Nothing;
    std::optional<std::int32_t> Value; ///< present when the line has a comma
    int Effect = -1;                   ///< the entry's index with TScriptAction::Effect
};

/// Classifies one line. Throws EConvertError "'<value>' is not a valid integer value" (the
/// trimmed value) when a line with a comma has no integer after it, whatever its name.
TScriptLine ParseScriptLine(std::string_view line);

/// The name as the runner compares it: lower-cased (A-Z, and the two non-ASCII letters whose
/// lower case is an ASCII letter, U+0130 and U+212A); nothing trimmed.
std::string ScriptNameKey(std::string_view name);

/// Reads a script file into lines as the platform's string list does (see DecodeStringList).
/// Throws EFileError when the file cannot be read.
std::vector<std::string> ReadScriptFile(const std::filesystem::path& path);

/// What the runner reports to its caller.
struct TScriptCallbacks {
    /// Receives the separator, then each line read, unchanged, before it is classified.
    std::function<void(const std::string&)> Log;
    /// `StepDone` sees the image after each instruction (after each of Gold's three steps);
    /// `Progress` may cancel the whole run.
    TEffectObserver Observer;
};

/// Applies `lines` to `image` in order and returns normally at the end or at a stop line, after
/// which the caller shows "Original Image". On an error (a value that is not an integer,
/// "posterize" with 0) the run ends at that line: it has been logged, the earlier instructions
/// stay applied to `image`, and the error passes to the caller. When the progress callback
/// cancels, `image` is put back as it was before the run, kScriptCancelledLine is logged and
/// EAborted is thrown.
void RunScript(std::span<const std::string> lines, TBitmap& image,
               const TScriptCallbacks& callbacks);

} // namespace qv
