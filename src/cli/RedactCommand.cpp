// quorvane-cli redact --box X,Y,W,H [--box ...] [--mosaic] IN OUT
#include "CliCommand.h"
#include "CliPictures.h"
#include "core/base/Exception.h"
#include "core/editor/Flatten.h"

#include <charconv>

namespace qv::cli {
namespace {

// Reads four integers into a redaction object whose two points are the first and last pixel
// covered. std::from_chars skips no blanks and takes no plus sign, so "1, 2,3,4" is refused.
TEditorObject ParseBox(const std::string& text) {
    int values[4] = {};
    const char* at = text.data();
    const char* const end = text.data() + text.size();
    for (int i = 0; i < 4; ++i) {
        const auto result = std::from_chars(at, end, values[i]);
        const char expected = i < 3 ? ',' : '\0';
        const bool ends = result.ptr == end;
        // The first three numbers must be followed by a comma and the fourth by the end of the
        // text. The end is tested before *result.ptr is read. "1,2,3" fails at the third number,
        // "1,2,3,4,5" at the fourth.
        if (result.ec != std::errc() || (expected == ',' ? ends || *result.ptr != ',' : !ends)) {
            throw EUsage("--box takes X,Y,W,H (four integers): " + text);
        }
        at = result.ptr + 1;
    }
    if (values[2] <= 0 || values[3] <= 0) {
        throw EUsage("--box needs a positive width and height: " + text);
    }
    TEditorObject box;
    box.Kind = TEditorKind::Redaction;
    box.Color = RGBColor(0, 0, 0);
    // The far corner belongs to the box, hence the - 1: "10,20,30,40" gives (10,20) and (39,59),
    // and a width of 1 gives equal x values.
    box.Points = {{values[0], values[1]}, {values[0] + values[2] - 1, values[1] + values[3] - 1}};
    return box;
}

int RunRedact(const std::vector<std::string>& arguments) {
    // --box repeats, which the shared option parser does not keep; it is taken out first.
    std::vector<TEditorObject> boxes;
    std::vector<std::string> rest;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // Once "--" is met this stays true, so a later "--box" is handed on as a plain argument.
        // The "--" itself goes into rest too, where TCliArgs sees it.
        optionsEnded = optionsEnded || argument == "--";
        if (!optionsEnded && argument == "--box") {
            if (i + 1 == arguments.size()) {
                throw EUsage("option --box needs a value");
            }
            // The increment consumes the value, so the loop does not take it for a file name as
            // well.
            boxes.push_back(ParseBox(arguments[++i]));
        } else if (!optionsEnded && argument.rfind("--box=", 0) == 0) {
            // Six is the length of "--box=". With nothing after it ParseBox gets an empty text and
            // throws EUsage.
            boxes.push_back(ParseBox(argument.substr(6)));
        } else {
            rest.push_back(argument);
        }
    }
    const TCliArgs args(rest, {}, {"mosaic"});
    args.ExpectPositional(2, 2);
    if (boxes.empty()) {
        throw EUsage("redact needs at least one --box");
    }
    // The result is not used. The call stands before the load so that an output name it refuses
    // ends the command before the picture is read.
    OutputFormat(args.Positional()[1]);
    const TBitmap picture = LoadInput(args.Positional()[0]);
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        const TEditorRect within = CropBox({}, picture.Width(), picture.Height());
        const TEditorRect box = Bounds(boxes[i]);
        // A box is refused only when it lies wholly beyond one edge; one that overlaps the picture
        // in part goes on as it is.
        if (box.Right <= within.Left || box.Left >= within.Right || box.Bottom <= within.Top ||
            box.Top >= within.Bottom) {
            // Saying nothing would let the user believe something was hidden.
            throw Exception("Box " + std::to_string(i + 1) + " lies outside the picture of " +
                            std::to_string(picture.Width()) + " x " +
                            std::to_string(picture.Height()) + " pixels");
        }
        // Without --mosaic a box keeps the black from ParseBox and its default redaction style.
        // With it the seed is the box's number counted from 1, so two boxes of one run never share
        // a seed.
        if (args.Has("mosaic")) {
            boxes[i].Redaction = TRedactionStyle::Mosaic;
            boxes[i].Color = RGBColor(128, 128, 128);
            // Fixed seeds keep the output reproducible; the colours never come from the picture.
            boxes[i].Seed = static_cast<std::uint32_t>(i + 1);
        }
    }
    // Reached only when every box has passed the check, so one bad box means that no output is
    // written at all.
    SaveOutput(BurnRedactions(picture, boxes), args.Positional()[1]);
    return 0;
}

// Constructing this object is what registers the command; nothing else refers to RunRedact, so
// main finds "redact" only through it.
const TCliRegistration registration(
    {"redact", "redact --box X,Y,W,H [--box X,Y,W,H ...] [--mosaic] IN OUT",
     "Covers each box of IN (left, top, width, height in pixels) with black, or with --mosaic "
     "with grey blocks whose shades come from a generator, never from the picture, and writes "
     "OUT. A box may reach past the picture's edge; one wholly outside it is an error.",
     95, RunRedact});

} // namespace
} // namespace qv::cli
