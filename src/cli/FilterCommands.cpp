// quorvane-cli filter NAME IN OUT [--box N] [--hysteresis H] [--radius R]
// quorvane-cli filters
#include "CliArguments.h"
#include "CliCommand.h"
#include "CliPictures.h"
#include "core/base/FileIO.h"
#include "core/filters/BandedFilter.h"
#include "core/filters/GaussianFilters.h"
#include "core/filters/NeighbourhoodFilters.h"
#include "core/filters/TImageWork.h"
#include "core/image/BmpFile.h"

#include <charconv>
#include <cmath>
#include <iostream>
#include <optional>

namespace qv::cli {
namespace {

/// An option's value as an integer in [least, most]; EUsage otherwise.
int BoundedOption(const TCliArgs& args, const std::string& option, int least, int most) {
    const int value = args.IntValue(option, least);
    if (value < least || value > most) {
        throw EUsage("--" + option + " must lie between " + std::to_string(least) + " and " +
                     std::to_string(most));
    }
    return value;
}

float RadiusOption(const TCliArgs& args) {
    const std::string text = args.Value("radius");
    float value = 0.0f;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || !(value > 0.0f) ||
        !std::isfinite(value)) {
        throw EUsage("--radius must be a positive number: " + text);
    }
    return value;
}

/// Applies the options to the chosen filter; an option the filter has no use
/// for is an error.
void ConfigureFilter(TImageBaseFilter& filter, const TCliArgs& args, const std::string& name) {
    if (args.Has("box")) {
        auto* box = dynamic_cast<TWithoutKernelBaseFilter*>(&filter);
        if (box == nullptr) {
            throw EUsage("the filter " + name + " takes no --box");
        }
        box->SetSamplingBox(static_cast<std::uint16_t>(
            BoundedOption(args, "box", 1, TWithoutKernelBaseFilter::MaxSamplingBox)));
    }
    if (args.Has("hysteresis")) {
        auto* boundary = dynamic_cast<TBoundaryBaseFilter*>(&filter);
        if (boundary == nullptr) {
            throw EUsage("the filter " + name + " takes no --hysteresis");
        }
        boundary->SetHysteresis(
            static_cast<std::uint8_t>(BoundedOption(args, "hysteresis", 0, 255)));
    }
    if (args.Has("radius")) {
        auto* gaussian = dynamic_cast<TGaussianBaseFilter*>(&filter);
        if (gaussian == nullptr) {
            throw EUsage("the filter " + name + " takes no --radius");
        }
        gaussian->SetRadius(RadiusOption(args));
    }
}

/// BMP to BMP with a filter that reads a window of rows: the rows go from the input file through
/// the filter to the output band by band, so no whole picture is widened, held or faulted in.
/// False, having done nothing, when the input or the filter needs the whole picture.
bool FilterBmpInBands(TImageBaseFilter& filter, const std::string& in, const std::string& out) {
    const std::optional<int> reach = BandReach(filter);
    if (!reach || OutputFormat(out) != TPictureFormat::Bmp ||
        FormatFromExtension(PathArgument(in)) != TPictureFormat::Bmp) {
        return false;
    }
    std::optional<TBmpRowReader> reader = TBmpRowReader::Open(PathArgument(in));
    if (!reader) {
        return false;
    }
    const int width = reader->Width();
    const int height = reader->Height();
    WriteFileAtomically(PathArgument(out), [&](const TFileAppend& append) {
        const std::vector<std::uint8_t> header = BmpFileHeader(width, height, 24);
        append(header.data(), header.size());
        const bool filtered = FilterInBands(
            filter, width, height, *reach,
            [&](int top, int count) { reader->ReadRows(top, count); },
            [&](int y) { return reader->Row(y); },
            [&](const std::uint8_t* bytes, std::size_t size) { append(bytes, size); });
        if (!filtered) {
            throw Exception("The picture has no pixels to filter");
        }
    });
    return true;
}

int RunFilter(const std::vector<std::string>& arguments) {
    const TCliArgs args(arguments, {"box", "hysteresis", "radius"});
    args.ExpectPositional(3, 3);
    const std::string& name = args.Positional()[0];
    TImageWork work;
    if (work.FilterList().IndexOf(name) < 0) {
        throw EUsage("unknown filter: " + name + " (quorvane-cli filters lists them)");
    }
    work.SetFilterName(name);
    ConfigureFilter(work.Filter(), args, name);
    const std::string& in = args.Positional()[1];
    const std::string& out = args.Positional()[2];
    (void)OutputFormat(out); // a usage error before any work
    if (FilterBmpInBands(work.Filter(), in, out)) {
        return 0;
    }
    TBitmap picture = LoadInput(in);
    // The engine borrows a 32-bit picture's pixels; converting our own copy in place spares it a
    // converted duplicate.
    picture.SetPixelFormat(pf32bit);
    if (!work.ApplyFilter(&picture)) {
        throw Exception("The picture has no pixels to filter");
    }
    picture = TBitmap();
    TBitmap result = work.TakeOutput();
    result.SetPixelFormat(pf24bit);
    SaveOutput(result, out);
    return 0;
}

int RunFilters(const std::vector<std::string>& arguments) {
    const TCliArgs args(arguments, {});
    args.ExpectPositional(0, 0);
    const TImageWork work;
    for (const auto& entry : work.FilterList().Entries()) {
        std::cout << entry.Name << '\n';
    }
    return 0;
}

const TCliRegistration
    filterRegistration({"filter", "filter NAME IN OUT [--box N] [--hysteresis H] [--radius R]",
                        "Applies the registered filter NAME (any case) to IN and writes OUT as "
                        "24-bit. --box sets "
                        "the box side of the neighbourhood filters (1 to 2901, default 3), "
                        "--hysteresis that of "
                        "Max Min and Min Max (0 to 255, default 3), --radius that of Gaussian "
                        "Blur and Unsharp "
                        "Mask (default 1.0).",
                        60, RunFilter});

const TCliRegistration filtersRegistration({"filters", "filters",
                                            "Lists the registered filter names in order.", 61,
                                            RunFilters});

} // namespace
} // namespace qv::cli
