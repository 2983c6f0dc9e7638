// The image-work component: one filter chosen by name or class, a geometric
// transform, per-pixel operators and a weighted blend, each run inside the same
// event frame.
#pragma once

#include "core/base/TColor.h"
#include "core/filters/FilterCatalogue.h"
#include "core/filters/TImageBaseFilter.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qv {

enum TResample : std::uint8_t {
    rsNearestNeighbor,
    rsBilinear,
    rsBicubic,
};

enum TTransformationKind : std::uint8_t {
    tkRotate,
    tkOffset,
    tkScale,
    tkSkew,
};

/// One step of a transform: a rotation by Angle degrees about the origin, an
/// offset by (X, Y), a scale by (X, Y) or a skew with the factors (X, Y).
struct TTransformation {
    TTransformationKind Kind = tkRotate;
    float X = 0.0f;
    float Y = 0.0f;
    float Angle = 0.0f;
    friend bool operator==(const TTransformation&, const TTransformation&) = default;
};

/// An affine matrix in the platform's XFORM layout: x' = x eM11 + y eM21 + eDx,
/// y' = x eM12 + y eM22 + eDy.
struct TXForm {
    double eM11 = 1.0;
    double eM12 = 0.0;
    double eM21 = 0.0;
    double eM22 = 1.0;
    double eDx = 0.0;
    double eDy = 0.0;
};

/// The geometric transform's settings: background colour, resampling mode and
/// the steps.
class TImageTransform : public TImageBaseProcess {
public:
    /// The platform's "default colour" value.
    static constexpr TColor clDefault = 0x20000000;

    using TImageBaseProcess::TImageBaseProcess;
    [[nodiscard]] std::string_view ClassName() const override { return "TImageTransform"; }

    [[nodiscard]] TColor BackColor() const noexcept { return fBackColor; }
    void SetBackColor(TColor Value);
    [[nodiscard]] TResample Resample() const noexcept { return fResample; }
    void SetResample(TResample Value);
    [[nodiscard]] const std::vector<TTransformation>& Transformations() const noexcept {
        return fTransformations;
    }
    void SetTransformations(std::vector<TTransformation> Value);

    /// The steps composed in order (each applied after the ones before it).
    [[nodiscard]] TXForm XForm() const;
    /// Maps the picture through XForm into `output` (the source's size, 32-bit),
    /// sampling the nearest source pixel for every mode; output pixels whose
    /// source lies outside the picture get BackColor (black for clDefault). False
    /// when the picture has no pixels or the matrix cannot be inverted.
    [[nodiscard]] bool Apply(TBitmap& output, TBitmap* graphic) const;

    void Assign(const TPersistent& source) override;

private:
    TColor fBackColor = clDefault;
    TResample fResample = rsBilinear;
    std::vector<TTransformation> fTransformations;
};

/// The per-pixel operators: three on one picture, ten combining two.
enum TImageOP : std::uint8_t {
    opCOLORLESS,
    opGRAY,
    opNOT,
    opAND,
    opOR,
    opXOR,
    opNAND,
    opNOR,
    opXNOR,
    opADD,
    opSUB,
    opDIFF,
    opAVE,
};

/// Applies `Op` to Graphic1 (and Graphic2 from opAND on) channel by channel
/// into `Output`. Graphic1's pixel array is rewritten in place, so a 32-bit
/// Graphic1 changes too.
[[nodiscard]] bool ApplyImageOperator(TBitmap& Output, TBitmap* Graphic1, TImageOP Op,
                                      TBitmap* Graphic2);

/// a x Factor1 + b x Factor2 per channel (a term with factor 0 is left out),
/// truncated and clamped, into `Output`. Whenever Graphic2 is read it must have
/// Graphic1's size.
[[nodiscard]] bool BlendImages(TBitmap& Output, TBitmap* Graphic1, TBitmap* Graphic2, float Factor1,
                               float Factor2);

/// Owns one filter, a transform, the registered filter list and the output of
/// the last run. Every Apply runs: OnProcessBegin; the work; OnProcessSuccess
/// or OnProcessFail; finally OnProcessEnd, also when the work raised an error
/// (which then reaches the caller and neither result event fires). Output
/// changes only when a run succeeds.
class TImageWork : public TPersistent {
public:
    explicit TImageWork(TPersistent* AOwner = nullptr);
    ~TImageWork() override;
    [[nodiscard]] std::string_view ClassName() const override { return "TImageWork"; }

    [[nodiscard]] TPersistent* Owner() const noexcept { return fOwner; }
    [[nodiscard]] const TBitmap& Output() const noexcept { return *fOutput; }
    /// Moves the last result out, leaving Output empty (a caller that keeps the result needs no
    /// copy of it).
    [[nodiscard]] TBitmap TakeOutput() noexcept { return std::move(*fOutput); }
    [[nodiscard]] TImageTransform& Transform() noexcept { return *fTransform; }
    void SetTransform(const TImageTransform& Value) { fTransform->Assign(Value); }
    [[nodiscard]] TImageBaseFilter& Filter() noexcept { return *fFilter; }
    /// Copies `Value` (never adopts it): the same class assigns its settings;
    /// another class replaces the filter and fires OnFilterChange once.
    void SetFilter(const TImageBaseFilter& Value);
    [[nodiscard]] const TFilterList& FilterList() const noexcept { return *fFilterList; }

    /// The registered name of the current filter's class; EInvalidOperation (the
    /// list's index error) when the class is not registered.
    [[nodiscard]] std::string FilterName() const;
    /// Picks a registered filter by name (any case); an unknown name is ignored.
    void SetFilterName(std::string_view Value);
    [[nodiscard]] TImageFilterClass FilterClass() const { return fFilter->ClassType(); }
    /// A new filter of the class with its defaults, unless the class is the
    /// current one.
    void SetFilterClass(TImageFilterClass Value);

    [[nodiscard]] bool ApplyFilter(TBitmap* Graphic);
    [[nodiscard]] bool ApplyTransform(TBitmap* Graphic);
    [[nodiscard]] bool ApplyOperator(TBitmap* Graphic1, TImageOP Op, TBitmap* Graphic2);
    [[nodiscard]] bool ApplyBlend(TBitmap* Graphic1, float Factor1, TBitmap* Graphic2,
                                  float Factor2);

    TNotifyEvent OnProcessBegin;
    TNotifyEvent OnProcessEnd;
    TNotifyEvent OnProcessSuccess;
    TNotifyEvent OnProcessFail;
    TNotifyEvent OnFilterChange;
    TNotifyEvent OnTransformChange;
    /// Told the fraction done during filter runs; returning false cancels the run
    /// with EAborted and leaves Output (and a picture that is not 32-bit) as it
    /// was.
    TProgressFn OnProgress;

protected:
    virtual void DoProcessBegin();
    virtual void DoProcessEnd();
    virtual void DoProcessResult(bool Success);

private:
    template <class Work>
    bool Run(Work work);
    void FilterChanged();
    void TransformChanged();
    void InstallFilter(std::unique_ptr<TImageBaseFilter> filter);

    TPersistent* fOwner;
    std::unique_ptr<TBitmap> fOutput;
    std::unique_ptr<TImageTransform> fTransform;
    std::unique_ptr<TImageBaseFilter> fFilter;
    std::unique_ptr<TFilterList> fFilterList;
    bool fFilterEventsMuted = false;
};

} // namespace qv
