/*
 * Runs four kinds of picture work, filter, affine transform, pixel operator and weighted blend,
 * through one event frame. Each Apply method of the component wraps its work in Run, which hands
 * it a fresh bitmap and moves that into Output only on success. The transform maps output pixels
 * back to the source, while operators and blends share CombinePixels, which rewrites the first
 * picture's pixel array before storing it. Changes in the owned filter and transform travel up
 * through their OnChange handlers, and a mute flag keeps a filter swap down to one notice.
 */
#include "core/filters/TImageWork.h"

#include "core/filters/TCustomFilter.h"
#include "core/filters/TGraphicRGB.h"

#include <cmath>
#include <numbers>

namespace qv {

void TImageTransform::SetBackColor(TColor Value) {
    if (fBackColor != Value) {
        fBackColor = Value;
        Changed();
    }
}

void TImageTransform::SetResample(TResample Value) {
    if (fResample != Value) {
        fResample = Value;
        Changed();
    }
}

void TImageTransform::SetTransformations(std::vector<TTransformation> Value) {
    if (fTransformations != Value) {
        fTransformations = std::move(Value);
        Changed();
    }
}

namespace {

/// The matrix that applies `first` and then `second`.
TXForm Then(const TXForm& first, const TXForm& second) {
    // Points are row vectors, so the product is first times second, and the first offset passes
    // through the second matrix. Offset (10, 0) then scale (2, 2) gives eDx 20; the other order
    // gives 10.
    return {first.eM11 * second.eM11 + first.eM12 * second.eM21,
            first.eM11 * second.eM12 + first.eM12 * second.eM22,
            first.eM21 * second.eM11 + first.eM22 * second.eM21,
            first.eM21 * second.eM12 + first.eM22 * second.eM22,
            first.eDx * second.eM11 + first.eDy * second.eM21 + second.eDx,
            first.eDx * second.eM12 + first.eDy * second.eM22 + second.eDy};
}

TXForm StepMatrix(const TTransformation& step) {
    switch (step.Kind) {
    case tkRotate: {
        const double radians = step.Angle * std::numbers::pi / 180.0;
        const double c = std::cos(radians);
        const double s = std::sin(radians);
        return {c, s, -s, c, 0.0, 0.0};
    }
    case tkOffset:
        return {1.0, 0.0, 0.0, 1.0, step.X, step.Y};
    case tkScale:
        return {step.X, 0.0, 0.0, step.Y, 0.0, 0.0};
    case tkSkew:
        // X moves points sideways in proportion to y, so it belongs in eM21: with X = 0.5 a point
        // at y = 10 shifts by 5.
        return {1.0, step.Y, step.X, 1.0, 0.0, 0.0};
    }
    return {};
}

} // namespace

TXForm TImageTransform::XForm() const {
    // Starts as the identity, so an empty step list maps the picture onto itself.
    TXForm matrix;
    for (const TTransformation& step : fTransformations) {
        matrix = Then(matrix, StepMatrix(step));
    }
    return matrix;
}

bool TImageTransform::Apply(TBitmap& output, TBitmap* graphic) const {
    const TGraphicRGB source(graphic);
    if (!source.Valid()) {
        return false;
    }
    const TXForm m = XForm();
    const double det = m.eM11 * m.eM22 - m.eM12 * m.eM21;
    // The inverse below divides by det. A scale step with a 0 factor makes it 0, and a NaN angle
    // fails the finite test.
    if (!std::isfinite(det) || det == 0.0) {
        return false;
    }
    const int width = source.Width();
    const int height = source.Height();
    const auto stride = static_cast<std::size_t>(width);
    std::vector<TRGBQuad> pixels(stride * static_cast<std::size_t>(height));
    const TColorBytes back = SplitColor(fBackColor == clDefault ? 0 : fBackColor);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Inverse mapping: where in the source this output pixel's centre comes
            // from.
            const double px = x + 0.5 - m.eDx;
            const double py = y + 0.5 - m.eDy;
            // Applies the inverse of the 2 x 2 part, the offset being already taken off. Under a
            // scale of 2 both ways, output column 5 gives px = 5.5 and sx = 5.5 * 2 / 4 = 2.75, so
            // source column 2 is read.
            const double sx = (px * m.eM22 - py * m.eM21) / det;
            const double sy = (py * m.eM11 - px * m.eM12) / det;
            // Row y counts from the opposite end of the array, for writing and for reading alike,
            // hence height - 1 - y.
            TRGBQuad& out = pixels[static_cast<std::size_t>(height - 1 - y) * stride +
                                   static_cast<std::size_t>(x)];
            // The range is tested before the cast: -0.5 would truncate to column 0 and smear the
            // edge, and a NaN fails the comparisons and takes the background.
            if (sx >= 0.0 && sy >= 0.0 && sx < width && sy < height) {
                const auto ix = static_cast<int>(sx);
                const auto iy = static_cast<int>(sy);
                out = source.RGBs()[static_cast<std::size_t>(height - 1 - iy) * stride +
                                    static_cast<std::size_t>(ix)];
            } else {
                out = {back.Blue, back.Green, back.Red, 0};
            }
        }
    }
    return StorePixels(output, width, height, pixels.data());
}

void TImageTransform::Assign(const TPersistent& source) {
    const TUpdateBracket bracket(*this);
    if (const auto* transform = dynamic_cast<const TImageTransform*>(&source)) {
        SetResample(transform->Resample());
        SetBackColor(transform->BackColor());
        SetTransformations(transform->Transformations());
    }
    TImageBaseProcess::Assign(source);
}

namespace {

inline std::uint8_t Operate(TImageOP op, std::uint8_t a, std::uint8_t b) {
    switch (op) {
    case opNOT:
        return static_cast<std::uint8_t>(255 - a);
    case opAND:
        return a & b;
    case opOR:
        return a | b;
    case opXOR:
        return a ^ b;
    case opNAND:
        return static_cast<std::uint8_t>(~(a & b));
    case opNOR:
        return static_cast<std::uint8_t>(~(a | b));
    case opXNOR:
        return static_cast<std::uint8_t>(a ^ static_cast<std::uint8_t>(~b));
    case opADD:
        return static_cast<std::uint8_t>(std::min(a + b, 255));
    case opSUB:
        return static_cast<std::uint8_t>(std::max(a - b, 0));
    case opDIFF:
        return static_cast<std::uint8_t>(std::abs(a - b));
    case opAVE:
        return static_cast<std::uint8_t>((a + b) / 2);
    default:
        return a;
    }
}

inline std::uint8_t BlendChannel(std::uint8_t a, std::uint8_t b, float f1, float f2) {
    long double value = 0.0L;
    // With both factors 0 this branch yields b * 0, thus black. For 200 and 100 with factors 0.75
    // and 0.5 the last branch gives 150 + 50 = 200.
    if (f1 == 0.0f) {
        value = static_cast<long double>(b) * f2;
    } else if (f2 == 0.0f) {
        value = static_cast<long double>(a) * f1;
    } else {
        value = static_cast<long double>(a) * f1 + static_cast<long double>(b) * f2;
    }
    if (!(value > 0.0L)) {
        return 0; // negative, zero or not a number
    }
    return value >= 255.0L ? std::uint8_t{255} : static_cast<std::uint8_t>(value);
}

/// Rewrites each pixel of `first` from itself and the same pixel of `second` (black where no
/// second picture is read), then stores `first`'s pixels into `Output`.
template <class Combine>
bool CombinePixels(TBitmap& Output, const TGraphicRGB& first, const TGraphicRGB& second,
                   Combine combine) {
    const std::size_t count =
        static_cast<std::size_t>(first.Width()) * static_cast<std::size_t>(first.Height());
    TRGBQuad* a = first.RGBs();
    const TRGBQuad* b = second.RGBs();
    for (std::size_t i = 0; i < count; ++i) {
        // A missing second picture reads as zeros; otherwise b needs at least count pixels, which
        // the callers ensure through SameSize.
        combine(a[i], b != nullptr ? b[i] : TRGBQuad{});
    }
    return StorePixels(Output, first.Width(), first.Height(), a);
}

} // namespace

bool ApplyImageOperator(TBitmap& Output, TBitmap* Graphic1, TImageOP Op, TBitmap* Graphic2) {
    if (Op > opAVE) {
        return false;
    }
    const TGraphicRGB first(Graphic1);
    // The order of TImageOP matters: the operators from opAND on are the two-picture ones, and the
    // others do not look at Graphic2.
    const TGraphicRGB second(Op >= opAND ? Graphic2 : nullptr);
    if (!first.Valid() || (Op >= opAND && (!second.Valid() || !first.SameSize(second)))) {
        return false;
    }
    return CombinePixels(Output, first, second, [Op](TRGBQuad& p, const TRGBQuad& q) {
        if (Op == opCOLORLESS || Op == opGRAY) {
            // Integer division truncates. For red 200, green 100, blue 50 the plain mean is 350 /
            // 3 = 116 and the weighted one 12450 / 100 = 124; the weights add up to 100, so 255 is
            // not exceeded.
            const int grey = Op == opCOLORLESS
                                 ? (p.rgbRed + p.rgbGreen + p.rgbBlue) / 3
                                 : (p.rgbRed * 30 + p.rgbGreen * 59 + p.rgbBlue * 11) / 100;
            p.rgbBlue = p.rgbGreen = p.rgbRed = static_cast<std::uint8_t>(grey);
            return;
        }
        p.rgbBlue = Operate(Op, p.rgbBlue, q.rgbBlue);
        p.rgbGreen = Operate(Op, p.rgbGreen, q.rgbGreen);
        p.rgbRed = Operate(Op, p.rgbRed, q.rgbRed);
    });
}

bool BlendImages(TBitmap& Output, TBitmap* Graphic1, TBitmap* Graphic2, float Factor1,
                 float Factor2) {
    // Graphic1 gives the size and receives the result, so it always needs pixels;
    // Graphic2 is read unless its term is the only one left out, and then it must
    // match Graphic1 exactly.
    const bool readsSecond = Factor1 == 0.0f || Factor2 != 0.0f;
    // BlendChannel uses b whenever Factor1 is 0, so Graphic2 is required even if Factor2 is 0 as
    // well.
    const TGraphicRGB first(Graphic1);
    const TGraphicRGB second(readsSecond ? Graphic2 : nullptr);
    if (!first.Valid() || (readsSecond && (!second.Valid() || !first.SameSize(second)))) {
        return false;
    }
    return CombinePixels(Output, first, second, [=](TRGBQuad& p, const TRGBQuad& q) {
        p.rgbBlue = BlendChannel(p.rgbBlue, q.rgbBlue, Factor1, Factor2);
        p.rgbGreen = BlendChannel(p.rgbGreen, q.rgbGreen, Factor1, Factor2);
        p.rgbRed = BlendChannel(p.rgbRed, q.rgbRed, Factor1, Factor2);
    });
}

TImageWork::TImageWork(TPersistent* AOwner)
    : fOwner(AOwner)
    , fOutput(std::make_unique<TBitmap>())
    , fTransform(std::make_unique<TImageTransform>(this))
    , fFilterList(std::make_unique<TFilterList>()) {
    fTransform->SetOnChange([this](TPersistent*) { TransformChanged(); });
    InstallFilter(std::make_unique<TCustomFilter>(this));
    FillFilterList(*fFilterList);
}

TImageWork::~TImageWork() = default;

void TImageWork::InstallFilter(std::unique_ptr<TImageBaseFilter> filter) {
    filter->SetOnChange([this](TPersistent*) { FilterChanged(); });
    // Destroys the previous filter, so references obtained earlier from Filter() end here. No
    // notice is sent; that is left to the caller.
    fFilter = std::move(filter);
}

void TImageWork::FilterChanged() {
    if (OnFilterChange && !fFilterEventsMuted) {
        OnFilterChange(this);
    }
}

void TImageWork::TransformChanged() {
    if (OnTransformChange) {
        OnTransformChange(this);
    }
}

void TImageWork::SetFilterClass(TImageFilterClass Value) {
    // The same class keeps the present filter with its settings rather than resetting it to
    // defaults.
    if (Value == nullptr || Value == fFilter->ClassType()) {
        return;
    }
    InstallFilter(Value->Create(this));
    FilterChanged();
}

std::string TImageWork::FilterName() const {
    return (*fFilterList)[fFilterList->IndexOfClass(FilterClass())].Name;
}

void TImageWork::SetFilterName(std::string_view Value) {
    const int current = fFilterList->IndexOfClass(FilterClass());
    if (current >= 0 && (*fFilterList)[current].Name == Value) {
        return;
    }
    const int index = fFilterList->IndexOf(Value);
    if (index >= 0) {
        SetFilterClass((*fFilterList)[index].Class);
    }
}

void TImageWork::SetFilter(const TImageBaseFilter& Value) {
    if (Value.ClassType() == fFilter->ClassType()) {
        fFilter->Assign(Value);
        return;
    }
    // Both the swap and the setters inside Assign could fire OnFilterChange; muting them leaves
    // the single call at the end.
    fFilterEventsMuted = true;
    try {
        SetFilterClass(Value.ClassType());
        fFilter->Assign(Value);
    } catch (...) {
        fFilterEventsMuted = false;
        throw;
    }
    fFilterEventsMuted = false;
    FilterChanged();
}

void TImageWork::DoProcessBegin() {
    if (OnProcessBegin) {
        OnProcessBegin(this);
    }
}

void TImageWork::DoProcessEnd() {
    if (OnProcessEnd) {
        OnProcessEnd(this);
    }
}

void TImageWork::DoProcessResult(bool Success) {
    const TNotifyEvent& handler = Success ? OnProcessSuccess : OnProcessFail;
    if (handler) {
        handler(this);
    }
}

template <class Work>
bool TImageWork::Run(Work work) {
    // Stands outside the try, so an error from the begin handler stops the run before any work,
    // with no end event.
    DoProcessBegin();
    bool result = false;
    try {
        // The work fills a fresh bitmap, so a failed or cancelled run leaves Output
        // as it was and a picture can be processed into the component's own Output.
        TBitmap produced;
        result = work(produced);
        if (result) {
            *fOutput = std::move(produced);
        }
        // Called after the move, so a success handler already sees the new Output; an error it
        // throws still leads to the end event.
        DoProcessResult(result);
    } catch (...) {
        DoProcessEnd();
        throw;
    }
    // Kept out of the try block so that an end handler that throws is not called a second time.
    DoProcessEnd();
    return result;
}

bool TImageWork::ApplyFilter(TBitmap* Graphic) {
    return Run([&](TBitmap& out) {
        // Set on each run, because the filter may have been swapped and OnProgress is a public
        // field that can change between runs.
        fFilter->SetProgressHook(OnProgress);
        return fFilter->Apply(out, Graphic);
    });
}

bool TImageWork::ApplyTransform(TBitmap* Graphic) {
    return Run([&](TBitmap& out) { return fTransform->Apply(out, Graphic); });
}

bool TImageWork::ApplyOperator(TBitmap* Graphic1, TImageOP Op, TBitmap* Graphic2) {
    return Run([&](TBitmap& out) { return ApplyImageOperator(out, Graphic1, Op, Graphic2); });
}

bool TImageWork::ApplyBlend(TBitmap* Graphic1, float Factor1, TBitmap* Graphic2, float Factor2) {
    // BlendImages takes both pictures first and then both factors, unlike this method.
    return Run(
        [&](TBitmap& out) { return BlendImages(out, Graphic1, Graphic2, Factor1, Factor2); });
}

} // namespace qv
