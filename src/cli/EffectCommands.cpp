// quorvane-cli effect NAME [AMOUNT] IN OUT [--light TCOLOR] [--dark TCOLOR]
// quorvane-cli script SCRIPT IN OUT
#include "CliArguments.h"
#include "CliCommand.h"
#include "CliPictures.h"
#include "core/base/StrToInt.h"
#include "core/effects/EffectList.h"
#include "core/effects/EffectScript.h"

#include <iostream>
#include <string>

namespace qv::cli {
namespace {

// Joins the names with single spaces. Besides the error text of RunEffect, the registration below
// uses it before main starts, so EffectEntries must be usable during static initialisation.
std::string EffectNames() {
    std::string names;
    for (const TEffectEntry& entry : EffectEntries()) {
        if (!names.empty()) {
            names += ' ';
        }
        names += entry.CliName;
    }
    return names;
}

std::int32_t IntegerArgument(const std::string& text, const std::string& what) {
    const auto value = TryStrToInt(text);
    if (!value) {
        throw EUsage(what + " must be an integer: '" + text + "'");
    }
    return *value;
}

// Refuses an output name whose extension names no format before any work is done.
void CheckOutputName(const std::string& path) {
    if (!FormatFromExtension(PathArgument(path))) {
        throw EUsage("the output's extension must be jpg, jpeg, png or bmp: " + path);
    }
}

int RunEffect(const std::vector<std::string>& arguments) {
    const TCliArgs args(arguments, {"light", "dark"});
    args.ExpectPositional(3, 4);
    const auto& positional = args.Positional();
    const auto index = EffectIndexByCliName(positional[0]);
    if (!index) {
        throw EUsage("unknown effect '" + positional[0] + "'; the effects are " + EffectNames());
    }
    // ApplyEffect takes the same index later; this entry serves to check and place the amount.
    const TEffectEntry& entry = EffectEntries()[static_cast<std::size_t>(*index)];
    TSettings settings; // every amount and colour at its default
    if (positional.size() == 4) {
        if (entry.Amount == nullptr) {
            throw EUsage(std::string(entry.CliName) + " takes no amount");
        }
        // Amount is a pointer to a TSettings member, so this sets just the field the chosen effect
        // names; a null pointer marks an effect without one.
        settings.*entry.Amount = IntegerArgument(positional[1], "AMOUNT");
    }
    if (args.Has("light")) {
        settings.light_color = IntegerArgument(args.Value("light"), "--light");
    }
    if (args.Has("dark")) {
        settings.dark_color = IntegerArgument(args.Value("dark"), "--dark");
    }
    // Three positionals mean NAME IN OUT, four NAME AMOUNT IN OUT. IN and OUT are therefore
    // counted from the end: with four they are at 2 and 3, with three at 1 and 2.
    const std::string& input = positional[positional.size() - 2];
    const std::string& output = positional.back();
    CheckOutputName(output);
    TBitmap picture = LoadInput(input);
    ApplyEffect(*index, settings, picture);
    SaveOutput(picture, output);
    return 0;
}

int RunScriptCommand(const std::vector<std::string>& arguments) {
    const TCliArgs args(arguments, {});
    args.ExpectPositional(3, 3);
    const auto& positional = args.Positional();
    CheckOutputName(positional[2]);
    const std::vector<std::string> lines = ReadScriptFile(PathArgument(positional[0]));
    TBitmap picture = LoadInput(positional[1]);
    TScriptCallbacks callbacks;
    // Each line is printed as it is read, so a failing run shows how far it came.
    callbacks.Log = [](const std::string& line) { std::cout << line << std::endl; };
    RunScript(lines, picture, callbacks);
    // Reached only when RunScript returns; an exception from it leaves OUT unwritten.
    SaveOutput(picture, positional[2]);
    return 0;
}

// Breaks `text` into lines of at most `width` characters; --help indents each by six.
std::string WrapDescription(const std::string& text, std::size_t width = 84) {
    std::string wrapped;
    // Counts the characters since the last break, without the indent.
    std::size_t lineLength = 0;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find(' ', start);
        if (end == std::string::npos) {
            // The last word has no blank after it; start then becomes one past the size, which
            // ends the loop.
            end = text.size();
        }
        const std::string word = text.substr(start, end - start);
        // With 80 characters on the line, a word of 3 gives 84 and stays, while one of 4 gives 85
        // and starts a new line. A word longer than width is not split and overruns.
        if (lineLength > 0 && lineLength + 1 + word.size() > width) {
            wrapped += "\n      ";
            lineLength = 0;
        } else if (lineLength > 0) {
            wrapped += ' ';
            ++lineLength;
        }
        wrapped += word;
        lineLength += word.size();
        start = end + 1;
    }
    return wrapped;
}

// The list of names follows the effect table, but the remark on sepia and purple-haze is fixed
// text that has to be kept in step by hand.
const TCliRegistration effectRegistration(
    {"effect", "effect NAME [AMOUNT] IN OUT [--light TCOLOR] [--dark TCOLOR]",
     WrapDescription("Applies a colour effect. NAME: " + EffectNames() +
                     ". AMOUNT defaults to the setting's default (" + EffectAmountDefaults() +
                     "); sepia and purple-haze take its low 8 bits. TCOLOR is a colour $00BBGGRR "
                     "in decimal or hexadecimal ($, 0x) for threshold's light and dark."),
     20, RunEffect});

// The second line brings its own break and six blanks, since this text does not pass through
// WrapDescription.
const TCliRegistration scriptRegistration(
    {"script", "script SCRIPT IN OUT",
     "Runs an effect script on IN and writes OUT, printing each line as the notes box would.\n"
     "      On an error prints the message, writes nothing and exits with 1.",
     21, RunScriptCommand});

} // namespace
} // namespace qv::cli
