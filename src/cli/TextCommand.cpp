// quorvane-cli ocr IN [--lang L]
#include "CliCommand.h"
#include "CliPictures.h"
#include "core/text/TextRecognition.h"

#include <iostream>

namespace qv::cli {
namespace {

// "lang" is declared as an option that carries a value, unlike the flag "mosaic" of redact, which
// goes into the third parameter.
int RunOcr(const std::vector<std::string>& arguments) {
    const TCliArgs args(arguments, {"lang"});
    args.ExpectPositional(1, 1);
    const TBitmap picture = LoadInput(args.Positional()[0]);
    const std::string text = RecogniseText(picture, args.Value("lang", "eng"));
    // With no text not even a line break is printed, so the output is truly empty while the status
    // is still 0.
    if (!text.empty()) {
        std::cout << text << '\n';
    }
    return 0;
}

const TCliRegistration registration(
    {"ocr", "ocr IN [--lang L]",
     "Prints the text recognised in IN (nothing when it holds none). L names the installed "
     "language data, several joined by '+' (default eng).",
     110, RunOcr});

} // namespace
} // namespace qv::cli
