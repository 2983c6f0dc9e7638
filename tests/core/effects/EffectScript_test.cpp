// The script language line by line, and the runner: its log, what stays applied after an error,
// and a cancelled run.
#include "core/base/Exception.h"
#include "core/effects/EffectScript.h"
#include "core/effects/StringListText.h"
#include "core/effects/UImageEffects.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace qv {
namespace {

using test::RandomBitmap;
using test::SameBitmap;
using A = TScriptAction;

// A '#' in the first column wins over everything, so "#stop!" is a comment and the tail of "#
// note, see below" is not read as a number. A '!' elsewhere in the line comes next, so "sepia,20
// !" stops instead of applying sepia. Only then is the text before the comma looked up as an
// effect name, ignoring case but not blanks.
TEST(ParseScriptLine, ClassifiesInTheDocumentedOrder) {
    const struct {
        const char* Line = nullptr;
        TScriptAction Action = TScriptAction::Comment;
        // Empty for comment and stop lines even when a number follows a comma, as in "#sepia,20".
        // An A::Nothing line still reports the number it carried.
        std::optional<std::int32_t> Value;
        std::string_view Effect = {}; ///< the effect list's label with A::Effect
    } cases[] = {
        {"#sepia,20", A::Comment, std::nullopt},
        {"#stop!", A::Comment, std::nullopt},
        {"# note, see below", A::Comment, std::nullopt},
        {" #sepia,20", A::Nothing, 20}, // not a comment; the value is still read
        {"sepia,20 !", A::Stop, std::nullopt},
        {"!", A::Stop, std::nullopt},
        {"sepia,20", A::Effect, 20, "Sepia"},
        {"Sepia,25", A::Effect, 25, "Sepia"},
        {"SEPIA, -1 ", A::Effect, -1, "Sepia"},
        {"sepia", A::Nothing, std::nullopt}, // needs a value
        {"sepia ,20", A::Nothing, 20},       // the name ends with a blank
        {" sepia,20", A::Nothing, 20},
        {"Purple Haze, 30", A::Effect, 30, "Purple Haze"},
        {"purple haze ,30", A::Nothing, 30},
        {"posterize, 40", A::Effect, 40, "Posterize"},
        {"posterize,0", A::Effect, 0, "Posterize"},
        {"solarize,\t300\t", A::Effect, 300, "Solarize"},
        {"relief,$10", A::Effect, 16, "Relief"},
        {"emboss,2", A::Effect, 2, "Emboss"},
        {"flaxen,7", A::Effect, 7, "Flaxen"},
        {"flaxen", A::Effect, std::nullopt, "Flaxen"},
        {"NEGATIVE", A::Effect, std::nullopt, "Negative"},
        {"gold", A::Effect, std::nullopt, "Gold"},
        {"gold,1", A::Effect, 1, "Gold"},
        {"threshold,120", A::Nothing, 120}, // no script name
        {"", A::Nothing, std::nullopt},
        {"sep\xC4\xB0"
         "a,5",
         A::Effect, 5, "Sepia"}, // capital I with dot above lower-cases to i
    };
    for (const auto& c : cases) {
        const TScriptLine line = ParseScriptLine(c.Line);
        EXPECT_EQ(line.Action, c.Action) << c.Line;
        EXPECT_EQ(line.Value, c.Value) << c.Line;
        // Effect is used as an index into EffectEntries() only when the action is A::Effect; for
        // the other actions its value is not checked.
        if (line.Action == A::Effect) {
            EXPECT_EQ(EffectEntries()[static_cast<std::size_t>(line.Effect)].Label, c.Effect)
                << c.Line;
        }
    }
}

// Comparing whole vectors fixes the count and the order as well as the spelling. Threshold is
// missing from the list, which is why "threshold,120" parses to A::Nothing above.
TEST(ScriptEffectNames, AreTheNineScriptNamesInTheEditorsOrder) {
    EXPECT_EQ(ScriptEffectNames(),
              std::vector<std::string>({"sepia", "purple haze", "flaxen", "negative", "posterize",
                                        "solarize", "relief", "emboss", "gold"}));
}

// The value is converted before the name is judged, so "note, see below" throws although "note" is
// no effect. The value is everything after the first comma, hence '2,3' for "emboss,2,3", and the
// message quotes it with outer blanks trimmed. 2147483648 is one more than a 32-bit signed integer
// holds.
TEST(ParseScriptLine, ValueThatIsNotAnIntegerFailsWhateverTheName) {
    const struct {
        const char* Line;
        const char* Message;
    } cases[] = {
        {"note, see below", "'see below' is not a valid integer value"},
        {"flaxen, x", "'x' is not a valid integer value"},
        {"sepia,", "'' is not a valid integer value"},
        {"sepia,  ", "'' is not a valid integer value"},
        {"emboss,2,3", "'2,3' is not a valid integer value"},
        {"posterize,2147483648", "'2147483648' is not a valid integer value"},
        {",1.5", "'1.5' is not a valid integer value"},
    };
    for (const auto& c : cases) {
        EXPECT_THROW_MSG(ParseScriptLine(c.Line), EConvertError, c.Message);
    }
}

struct TRun {
    std::vector<std::string> Log;
    std::vector<TBitmap> Steps;
    // Both lambdas capture this, so the TRun must outlive the returned callbacks and must not be
    // moved while they are in use.
    TScriptCallbacks Callbacks() {
        TScriptCallbacks callbacks;
        callbacks.Log = [this](const std::string& line) { Log.push_back(line); };
        callbacks.Observer.StepDone = [this](const TBitmap& b) { Steps.push_back(b); };
        return callbacks;
    }
};

const std::string kSeparator(kScriptSeparator);

// The stop line itself is logged, but "negative" after it is neither logged nor applied. The
// comment line is logged and adds no step.
TEST(RunScript, AppliesTheExampleAndStopsAtTheStopLine) {
    const std::vector<std::string> lines = {"# warm look", "posterize, 40", "Sepia,25", "gold",
                                            "!",           "negative"};
    const TBitmap input = RandomBitmap(6, 5, pf32bit, 21);
    TBitmap image = input;
    TRun run;
    RunScript(lines, image, run.Callbacks());

    TBitmap expected = input;
    // Each routine changes the bitmap in place and hands it on, so the innermost call runs first:
    // posterize, sepia, gold, the order of the script.
    Gold(Sepia(Posterize(expected, 40), 25));
    EXPECT_TRUE(SameBitmap(expected, image));
    EXPECT_EQ(run.Log, (std::vector<std::string>{kSeparator, "# warm look", "posterize, 40",
                                                 "Sepia,25", "gold", "!"}));
    EXPECT_EQ(run.Steps.size(), 5u); // posterize, sepia, and gold's three steps
}

// Sepia and purple haze receive only the low byte of their value: -1 becomes 255 and 300 becomes
// 300 - 256 = 44. Emboss, solarize and relief get the number as written, flaxen ignores its 7, and
// the last "sepia" has no value and so does nothing.
TEST(RunScript, ValuesReachTheRoutinesUnlimited) {
    const std::vector<std::string> lines = {"sepia,-1",    "purple haze,300", "emboss,2",
                                            "solarize,-5", "relief,100000",   "flaxen,7",
                                            "sepia"};
    const TBitmap input = RandomBitmap(9, 6, pf24bit, 8);
    TBitmap image = input;
    // Empty callbacks are allowed: the script runs without a log or an observer.
    RunScript(lines, image, {});
    TBitmap expected = input;
    Flaxen(Relief(Solarize(Emboss(PurpleHaze(Sepia(expected, 255), 44), 2), -5), 100000));
    EXPECT_TRUE(SameBitmap(expected, image));
}

// Both scripts fail on their second line, one inside the effect and one while the value is read.
// Either way the negative from the first line stays and the third line is never reached.
TEST(RunScript, AnErrorEndsTheRunAndKeepsEarlierEffects) {
    const struct {
        const char* Name;
        std::vector<std::string> Lines;
        const char* Message;
    } cases[] = {
        {"PosterizeZero",
         {"negative", "posterize,0", "sepia,20"},
         "Floating point division by zero"},
        {"BadValue",
         {"negative", "note, see below", "sepia,20"},
         "'see below' is not a valid integer value"},
    };
    for (const auto& c : cases) {
        TBitmap input = RandomBitmap(4, 4, pf24bit, 2);
        input.ScanLine(0)[0] = 0; // negated to 255, so posterize's zero step divides 255 by 0
        TBitmap image = input;
        TRun run;
        try {
            RunScript(c.Lines, image, run.Callbacks());
            ADD_FAILURE() << c.Name << ": no error";
        } catch (const Exception& error) {
            // A zero division and a bad number raise different exception classes when called
            // directly, so the base class is caught and the message tells the cases apart.
            EXPECT_EQ(std::string(error.what()), c.Message) << c.Name;
        }
        TBitmap expected = input;
        Negative(expected);
        EXPECT_TRUE(SameBitmap(expected, image)) << c.Name;
        // The failing line is in the log, which fixes the order: a line is logged before it is
        // parsed and run.
        EXPECT_EQ(run.Log, (std::vector<std::string>{kSeparator, c.Lines[0], c.Lines[1]}))
            << c.Name;
    }
}

TEST(RunScript, EmptyScriptLogsOnlyTheSeparator) {
    const TBitmap input = RandomBitmap(3, 2, pf24bit, 1);
    TBitmap image = input;
    TRun run;
    RunScript({}, image, run.Callbacks());
    EXPECT_EQ(run.Log, std::vector<std::string>{kSeparator});
    EXPECT_TRUE(SameBitmap(input, image));
}

// Unlike an error, a cancel also undoes lines that had finished: the completed "negative" is
// rolled back and the image equals the input again. The log keeps both lines and gains the
// cancelled line at the end.
TEST(RunScript, CancelPutsTheImageBackAndMarksTheRunCancelled) {
    const TBitmap input = RandomBitmap(64, 64, pf24bit, 3);
    TBitmap image = input;
    TRun run;
    TScriptCallbacks callbacks = run.Callbacks();
    double last = 0;
    callbacks.Observer.Progress = [&last](double fraction) {
        last = fraction;
        return fraction <= 0.5; // runs the first line, stops in the second
    };
    const std::vector<std::string> lines = {"negative", "emboss,100000"};
    EXPECT_THROW(RunScript(lines, image, callbacks), EAborted);
    // The two lines share the progress range, half each, so reaching 0.5 shows that the first line
    // was done before the cancel.
    EXPECT_GE(last, 0.5);
    EXPECT_TRUE(SameBitmap(input, image));
    EXPECT_EQ(run.Log, (std::vector<std::string>{kSeparator, "negative", "emboss,100000",
                                                 std::string(kScriptCancelledLine)}));
}

TEST(ReadScriptFile, SavedScriptReadsBackAsTypedInEitherCodePage) {
    test::TTempFolder folder;
    // The accented e and the euro sign exist in both code pages, so the same lines can be expected
    // back from either file.
    const std::vector<std::string> typed = {"Sepia,25", "gold", "# caf\xC3\xA9 \xE2\x82\xAC"};
    for (const TTextCodePage codePage : {TTextCodePage::Utf8, TTextCodePage::Windows1252}) {
        const auto bytes = EncodeTextLines(typed, codePage);
        {
            // Binary mode keeps the CR LF pairs as encoded; a text stream on Windows would write
            // CR CR LF, which reads back as an extra blank line. The enclosing block closes the
            // stream, so the bytes are flushed before ReadScriptFile opens the file.
            std::ofstream out(folder.File("MyScript.qvn"), std::ios::binary);
            out.write(reinterpret_cast<const char*>(bytes.data()),
                      static_cast<std::streamsize>(bytes.size()));
        }
        EXPECT_EQ(ReadScriptFile(folder.File("MyScript.qvn")), typed);
    }
    EXPECT_THROW(ReadScriptFile(folder.File("missing.qvn")), EFileError);
}

} // namespace
} // namespace qv
