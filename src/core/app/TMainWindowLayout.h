// The layout states of the main window: collapsed start window or full window, contracted or
// expanded canvas. The window only draws what this state says.
#pragma once

#include <string>

namespace qv {

class TMainWindowLayout {
public:
    static constexpr int FullClientWidth = 744;
    static constexpr int ClientHeight = 469;
    static constexpr int StartPanelWidth = 151;
    static constexpr int ContractedImageWidth = 430;
    static constexpr int ExpandedImageWidth = 581;
    static constexpr int ContractedEffectsLeft = 303;
    static constexpr int ExpandedEffectsLeft = 454;
    static constexpr const char* DesignedCaption = " Quorvane   version 5.0.3";
    static constexpr const char* CollapsedCaption = "QVN";

    /// The full window: full caption, every panel visible, canvas contracted.
    TMainWindowLayout() = default;

    /// Start-up: keep the caption as FullCaption, show "QVN", hide the image and control panels,
    /// client width = the start panel's width.
    void Collapse();
    /// Caption back to FullCaption if it is "QVN"; client width 744 if below 300; image and
    /// control panels shown.
    void ShowFullWindow();
    /// "Expand Canvas" / "Contract Canvas".
    void ButtonExpConClick();
    /// The expansion Load, Paste and Decode perform when the start panel is visible.
    void ExpandCanvasIfContracted();
    /// The "»" button hides itself and never comes back.
    void HideOpenFullButton() noexcept { fOpenFullVisible = false; }
    void SetEffectsBoxVisible(bool visible) noexcept { fEffectsBoxVisible = visible; }

    [[nodiscard]] const std::string& Caption() const noexcept { return fCaption; }
    [[nodiscard]] const std::string& FullCaption() const noexcept { return fFullCaption; }
    [[nodiscard]] int ClientWidth() const noexcept { return fClientWidth; }
    [[nodiscard]] bool StartPanelVisible() const noexcept { return fStartPanelVisible; }
    [[nodiscard]] bool ImagePanelVisible() const noexcept { return fImagePanelVisible; }
    [[nodiscard]] bool ControlPanelVisible() const noexcept { return fControlPanelVisible; }
    [[nodiscard]] bool OpenFullVisible() const noexcept { return fOpenFullVisible; }
    [[nodiscard]] bool EffectsBoxVisible() const noexcept { return fEffectsBoxVisible; }
    [[nodiscard]] bool CanvasExpanded() const noexcept { return !fStartPanelVisible; }
    [[nodiscard]] int ImagePanelWidth() const noexcept { return fImagePanelWidth; }
    [[nodiscard]] int EffectsBoxLeft() const noexcept { return fEffectsBoxLeft; }
    [[nodiscard]] const char* ToggleText() const noexcept {
        return fStartPanelVisible ? "Expand Canvas" : "Contract Canvas";
    }

private:
    std::string fCaption = DesignedCaption;
    std::string fFullCaption = DesignedCaption;
    int fClientWidth = FullClientWidth;
    bool fStartPanelVisible = true;
    bool fImagePanelVisible = true;
    bool fControlPanelVisible = true;
    bool fOpenFullVisible = true;
    bool fEffectsBoxVisible = true;
    int fImagePanelWidth = ContractedImageWidth;
    int fEffectsBoxLeft = ContractedEffectsLeft;
};

} // namespace qv
