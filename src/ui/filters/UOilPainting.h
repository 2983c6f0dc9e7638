// The Oil Painting Lab: a modal window that applies convolution filters and posterize to a copy
// of the main window's current image, one after another, with three memories and a way back to
// the opening image. OK hands the result to the main window; Cancel discards it.
#pragma once

#include "core/filters/TImageWork.h"
#include "core/image/TBitmap.h"
#include "ui/common/TUiServices.h"

#include <QDialog>

#include <functional>
#include <optional>

class QGroupBox;
class QLabel;
class QPushButton;
class QScrollArea;
class QSpinBox;

namespace qv {

class TImageView;

class TFormOilPainting : public QDialog {
    Q_OBJECT
public:
    /// Receives the lab's result when the user presses OK (the main window's
    /// ReplaceCurrentImage).
    using TReplaceCurrentImage = std::function<void(TBitmap)>;

    explicit TFormOilPainting(IUiServices& services, TReplaceCurrentImage replaceCurrentImage,
                              QWidget* parent = nullptr);
    ~TFormOilPainting() override;

    /// The opening steps: a copy of `image` becomes the working image, another the image that
    /// "Orginal Image" brings back.
    void SetOpeningImage(const TBitmap& image);

    [[nodiscard]] const TBitmap& WorkingImage() const noexcept { return fWorking; }
    [[nodiscard]] const TBitmap& AlphaImage() const noexcept { return ImageAlpha; }
    /// The memory 1..3, empty until stored.
    [[nodiscard]] const std::optional<TBitmap>& Memory(int index) const;

    // --- Handlers ----------------------------------------------------------------------------
    void ButtonSmoothConeBlurClick();
    void ButtonPyramidalBlurClick();
    void ButtonEmbossClick();
    void ButtonColorEmbossClick();
    void ButtonLaplacianClick();
    void ButtonSobelEdgeClick();
    void ButtonPosterClick();
    void Button1Click();
    void Button2Click();
    void Button3Click();
    void ButtonOrgImgClick();
    void BitBtn1Click();
    void Label1Click();

    // --- Controls ----------------------------------------------------------------------------
    QGroupBox* GroupBox1 = nullptr;
    QPushButton* ButtonSmoothConeBlur = nullptr;
    QPushButton* ButtonPyramidalBlur = nullptr;
    QGroupBox* GroupBox3 = nullptr;
    QPushButton* ButtonEmboss = nullptr;
    QPushButton* ButtonColorEmboss = nullptr;
    QGroupBox* GroupBox4 = nullptr;
    QPushButton* ButtonLaplacian = nullptr;
    QPushButton* ButtonSobelEdge = nullptr;
    QGroupBox* GroupBox2 = nullptr;
    QLabel* Label2 = nullptr;
    QSpinBox* SpinEdit2 = nullptr;
    QPushButton* ButtonPoster = nullptr;
    QPushButton* ButtonOrgImg = nullptr;
    QLabel* Label1 = nullptr;
    QWidget* Panel1 = nullptr;
    QPushButton* BitBtn1 = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* Button2 = nullptr;
    QPushButton* Button3 = nullptr;
    QPushButton* BitBtn2 = nullptr;
    /// Scrolls the working image when it is larger than its place.
    QScrollArea* ScrollBoxImage = nullptr;
    /// The working image, shown at its own size.
    TImageView* ImageOilPainting = nullptr;

    // --- Components --------------------------------------------------------------------------
    TImageWork ImageWork1; ///< "Smooth Cone"
    TImageWork ImageWork2; ///< "Smooth Pyramidal"
    TImageWork ImageWork3; ///< "Emboss Color"
    TImageWork ImageWork4; ///< "Sobel Edge"
    TImageWork ImageWork5; ///< "Laplacian"
    TImageWork ImageWork6; ///< "Emboss"

private:
    void BuildControls();
    void BindHandlers();
    void ApplyWork(TImageWork& work);
    void MemoryClick(std::optional<TBitmap>& memory, QPushButton* button);
    void ShowOrgImg();
    void SetWorkingImage(TBitmap image);

    IUiServices& fServices;
    TReplaceCurrentImage fReplaceCurrentImage;
    TBitmap fWorking;
    TBitmap ImageAlpha;
    std::optional<TBitmap> ImageMem1;
    std::optional<TBitmap> ImageMem2;
    std::optional<TBitmap> ImageMem3;
};

} // namespace qv
