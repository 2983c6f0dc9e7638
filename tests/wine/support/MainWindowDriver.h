// The main window of quorvane.exe under wine, driven as a user drives it: its place on screen,
// the designed places of the controls the tests press, and the file dialogs answered by typing.
#pragma once

#include "support/WineDesktop.h"

#include <memory>

namespace qv::wine {

/// Designed places in the main window's client area.
namespace place {
inline constexpr QRect StartButton{20, 290, 111, 32};
inline constexpr QRect OpenFullButton{112, 440, 31, 21};
inline constexpr QPoint SniperButton32{15 + 5 + 11, 188 + 4 + 5};
inline constexpr int StartPanelLeftWhenFull = 593;
// With a picture, the image panel at (157, 6) shows it at its top-left corner.
inline constexpr QPoint Picture{157, 6};
// The effects box in the image panel expanded beside the start panel and collapsed.
inline constexpr QPoint EffectListFull{157 + 456 + 4 + 57, 6 + 348 + 22 + 11};
inline constexpr QPoint ApplyEffectFull{157 + 456 + 4 + 57, 6 + 348 + 48 + 12};
inline constexpr QPoint MoreTab{100, 40 + 10};
} // namespace place

class TMainWindow {
public:
    /// Starts quorvane.exe of `folder` and waits for its collapsed window.
    explicit TMainWindow(
        const TProgramFolder& folder,
        const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment());

    [[nodiscard]] bool Started() const { return fWindow.has_value(); }
    [[nodiscard]] TWineProgram& Program() { return *fProgram; }
    [[nodiscard]] const QString& Id() const { return fWindow->Id; }
    /// The client area's top-left corner on screen now.
    [[nodiscard]] QPoint Origin() const;
    [[nodiscard]] QPoint At(QPoint client) const { return Origin() + client; }
    bool Focus() const;
    /// Focuses the window and presses the keys.
    void Press(const QStringList& keys) const;

    /// Ctrl+O and the file typed into the open dialog.
    bool Load(const fs::path& file) const;
    /// Ctrl+S, the file type picked by its first letter ("J", "P", "W") in the dialog's type
    /// list, the file typed.
    bool Save(const fs::path& file, const QString& typeLetter) const;
    /// Applies the effect in row `row` of the effect list (the panel beside the start panel).
    void ApplyEffect(int row) const;
    /// Closes the window as its close button does (Alt+F4); waits until the program ended.
    bool Close();

    /// The picture the window shows, of `size`, read from the screen.
    [[nodiscard]] TBitmap ShownPicture(QSize size) const;

private:
    std::unique_ptr<TWineProgram> fProgram;
    std::optional<TWindow> fWindow;
};

/// Answers the file dialog named `title` of process `pid` with `file` (typed as a Windows path),
/// first picking the file type by its first letter when `typeLetter` is given.
bool AnswerFileDialog(const QString& title, qint64 pid, const fs::path& file,
                      const QString& typeLetter = {});

} // namespace qv::wine
