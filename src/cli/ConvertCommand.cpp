// quorvane-cli convert IN OUT
#include "CliCommand.h"
#include "CliPictures.h"

namespace qv::cli {
namespace {

int RunConvert(const std::vector<std::string>& arguments) {
    const TCliArgs args(arguments, {});
    args.ExpectPositional(2, 2);
    // The result is dropped: the call is made for its EUsage, so a bad output extension is
    // reported before IN is read. SaveOutput works out the format again when it writes.
    OutputFormat(args.Positional()[1]);
    const TBitmap picture = LoadInput(args.Positional()[0]);
    SaveOutput(picture, args.Positional()[1]);
    return 0;
}

const TCliRegistration registration({"convert", "convert IN OUT",
                                     "Reads IN and writes it in the format OUT's extension names.",
                                     100, RunConvert});

} // namespace
} // namespace qv::cli
