// The annotation editor driven with real input (XTest presses, drags and keys to the focused
// window): the flattened pixels at known places, undo and redo from the keyboard, and an editable
// file saved, reopened through Ctrl+O and changed again through Ctrl+E on the main window.
#include "core/base/FileIO.h"
#include "core/editor/EditableFile.h"
#include "support/CaptureE2eSupport.h"
#include "support/MagnifierX11.h"
#include "support/RecordingServices.h"
#include "support/TestSupport.h"
#include "support/XInput.h"
#include "ui/app/TForm1.h"
#include "ui/editor/TFormEditor.h"

#include <QApplication>
#include <QPushButton>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

namespace qv {
namespace {

constexpr int PictureWidth = 400;
constexpr int PictureHeight = 300;
constexpr int TextRow = 150;

/// White paper with a row of black dots (text the highlighter must not darken).
TBitmap Paper() {
    TBitmap picture(PictureWidth, PictureHeight, pf24bit);
    for (int y = 0; y < PictureHeight; ++y) {
        std::fill_n(picture.ScanLine(y), 3 * PictureWidth, 255);
    }
    for (int x = 0; x < PictureWidth; x += 2) {
        std::fill_n(picture.ScanLine(TextRow) + 3 * x, 3, 0);
    }
    return picture;
}

TColor PixelAt(const TBitmap& b, int x, int y) {
    const std::uint8_t* p = b.ScanLine(y) + 3 * x;
    return RGBColor(p[2], p[1], p[0]);
}

const TColor White = RGBColor(255, 255, 255);
const TColor Ink = TEditorObject{}.Color; // the colour new objects start with

/// Runs a modal window shown as a normal one while the test's input drives it.
class TEditorServices : public e2e::TRecordingServices {
public:
    int RunModal(QDialog& dialog) override {
        if (!Drive) {
            return TDesktopServices::RunModal(dialog);
        }
        dialog.show();
        Drive(dialog);
        return dialog.result();
    }
    std::optional<TSaveChoice> SaveFile(QWidget*, const TFileDialogSpec&) override {
        return TSaveChoice{SavePath, 1};
    }
    std::optional<std::filesystem::path> OpenFile(QWidget*, const TFileDialogSpec&) override {
        return SavePath;
    }
    std::function<void(QDialog&)> Drive;
    std::filesystem::path SavePath;
};

class EditorE2eTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (std::getenv("QV_E2E_NO_DISPLAY") != nullptr) {
            GTEST_SKIP() << "no X server";
        }
        ASSERT_TRUE(e2e::SetKeyboardLayout("us"));
        Services.SavePath = Folder.File("editable.png");
    }

    /// Shows the editor, activated, on the paper.
    void Show(TFormEditor& editor) {
        editor.show();
        editor.activateWindow();
        ASSERT_TRUE(e2e::WaitFor([&] { return editor.isActiveWindow(); }));
        ASSERT_TRUE(e2e::WaitFor([&] { return editor.Canvas->isVisible(); }));
        Editor = &editor;
    }

    QPoint Screen(int x, int y) const {
        return Editor->Canvas->mapToGlobal(Editor->Canvas->ToWidget({x, y}).toPoint());
    }

    void Key(const char* keys) {
        ASSERT_TRUE(e2e::XDoTool({QStringLiteral("key"), QString::fromLatin1(keys)})) << keys;
    }

    /// Presses at one image pixel, moves to another and releases; waits until the scene counts
    /// `objects` objects.
    void Drag(TEditorPoint from, TEditorPoint to, std::size_t objects) {
        const QPoint a = Screen(from.X, from.Y);
        const QPoint b = Screen(to.X, to.Y);
        e2e::MouseButton(1, true, a.x(), a.y());
        e2e::MovePointerTo((a.x() + b.x()) / 2, (a.y() + b.y()) / 2);
        e2e::MovePointerTo(b.x(), b.y());
        e2e::MouseButton(1, false, b.x(), b.y());
        ASSERT_TRUE(e2e::WaitFor([&] { return Editor->Canvas->Scene().Count() == objects; }))
            << "drag to " << to.X << "," << to.Y << " left " << Editor->Canvas->Scene().Count();
    }

    void Tool(const char* key, TEditorTool tool) {
        Key(key);
        ASSERT_TRUE(e2e::WaitFor([&] { return Editor->Canvas->Tool() == tool; })) << key;
    }

    test::TTempFolder Folder;
    TEditorServices Services;
    TFormEditor* Editor = nullptr;
};

TEST_F(EditorE2eTest, EveryToolInksItsPixelsAndKeysUndoAndApply) {
    std::optional<TBitmap> applied;
    TFormEditor editor(Services,
                       [&](const TBitmap& result, const TEditableContent&) { applied = result; });
    editor.Open(Paper());
    Show(editor);

    Tool("a", TEditorTool::Arrow);
    Drag({20, 50}, {200, 50}, 1);
    Tool("f", TEditorTool::FilledRectangle);
    Drag({250, 20}, {330, 80}, 2);
    Tool("h", TEditorTool::Highlighter);
    Drag({10, TextRow}, {200, TextRow}, 3);
    Tool("t", TEditorTool::Text);
    const QPoint at = Screen(30, 200);
    e2e::ClickButton(1, at.x(), at.y());
    ASSERT_TRUE(e2e::WaitFor([&] { return editor.Canvas->EditingText(); }));
    ASSERT_TRUE(e2e::XDoTool({QStringLiteral("type"), QStringLiteral("Hi")}));
    Key("Return");
    ASSERT_TRUE(e2e::WaitFor([&] { return editor.Canvas->Scene().Count() == 4; }));
    EXPECT_EQ(editor.Canvas->Scene()[3].Text, "Hi");
    EXPECT_TRUE(editor.isVisible()) << "Enter in the text ends the text, not the editor";

    // Undo the text and the highlighter, redo both with the two redo keys.
    Key("ctrl+z");
    Key("ctrl+z");
    ASSERT_TRUE(e2e::WaitFor([&] { return editor.Canvas->Scene().Count() == 2; }));
    Key("ctrl+shift+z");
    ASSERT_TRUE(e2e::WaitFor([&] { return editor.Canvas->Scene().Count() == 3; }));
    Key("ctrl+y");
    ASSERT_TRUE(e2e::WaitFor([&] { return editor.Canvas->Scene().Count() == 4; }));

    Key("Return");
    ASSERT_TRUE(e2e::WaitFor([&] { return applied.has_value(); }));
    const TBitmap& out = *applied;
    // clang-format off
    const struct { const char* Name; int X; int Y; TColor Expected; } probes[] = {
        {"arrow shaft",              100, 50,  Ink},
        {"arrow head off the shaft", 190, 55,  Ink},
        {"beside the shaft",         100, 60,  White},
        {"past the arrow's tip",     206, 50,  White},
        {"filled box inside",        290, 50,  Ink},
        {"outside the box",          340, 50,  White},
        {"highlighted paper",        21,  TextRow, RGBColor(255, 236, 0)},
        {"highlighted text",         20,  TextRow, RGBColor(0, 0, 0)},
    };
    // clang-format on
    for (const auto& p : probes) {
        EXPECT_EQ(PixelAt(out, p.X, p.Y), p.Expected) << p.Name;
    }
    const TEditorRect box = Bounds(editor.Canvas->Scene()[3]);
    int inked = 0;
    for (int y = box.Top; y < box.Bottom; ++y) {
        for (int x = box.Left; x < box.Right; ++x) {
            inked += PixelAt(out, x, y) == Ink ? 1 : 0;
        }
    }
    EXPECT_GT(inked, 20) << "the text is inked in its colour within its box";
    EXPECT_EQ(PixelAt(out, box.Right + 2, box.Top + 2), White);
}

TEST_F(EditorE2eTest, EscapeAsksBeforeDroppingChanges) {
    bool applied = false;
    TFormEditor editor(Services, [&](const TBitmap&, const TEditableContent&) { applied = true; });
    int asked = 0;
    bool discard = false;
    editor.ConfirmDiscard = [&](QWidget*) {
        ++asked;
        return discard;
    };
    editor.Open(Paper());
    Show(editor);
    Key("Escape");
    ASSERT_TRUE(e2e::WaitFor([&] { return !editor.isVisible(); }));
    EXPECT_EQ(asked, 0) << "nothing changed, nothing to ask";

    Show(editor);
    Tool("r", TEditorTool::Rectangle);
    Drag({50, 50}, {100, 100}, 1);
    Key("Escape");
    ASSERT_TRUE(e2e::WaitFor([&] { return asked == 1; }));
    EXPECT_TRUE(editor.isVisible()) << "the answer kept the changes";
    discard = true;
    Key("Escape");
    ASSERT_TRUE(e2e::WaitFor([&] { return !editor.isVisible(); }));
    EXPECT_FALSE(applied);
}

TEST_F(EditorE2eTest, AnEditableFileReopensWithItsObjectsAndHidesTheRedaction) {
    TForm1 form(TForm1Options{Folder.File("quorvane")}, Services);
    form.CaptureHooks.TrayAvailable = [] { return false; };
    form.show();
    form.ShowFullWindow();
    TBitmap secret = Paper();
    for (int y = 100; y < 130; ++y) {
        for (int x = 100; x < 200; ++x) {
            secret.ScanLine(y)[3 * x + 1] = static_cast<std::uint8_t>(x * y);
        }
    }
    form.InstallNewImage(secret);
    form.activateWindow();
    ASSERT_TRUE(e2e::WaitFor([&] { return form.isActiveWindow(); }));

    bool drove = false;
    Services.Drive = [&](QDialog& dialog) {
        auto& editor = static_cast<TFormEditor&>(dialog);
        Show(editor);
        Tool("x", TEditorTool::Redaction);
        Drag({95, 95}, {205, 135}, 1);
        Tool("r", TEditorTool::Rectangle);
        Drag({20, 200}, {80, 260}, 2);
        Key("ctrl+shift+s");
        ASSERT_TRUE(e2e::WaitFor([&] { return std::filesystem::exists(Services.SavePath); }));
        Key("Return");
        ASSERT_TRUE(e2e::WaitFor([&] { return !editor.isVisible(); }));
        drove = true;
    };
    Key("ctrl+e");
    ASSERT_TRUE(e2e::WaitFor([&] { return drove; }));
    EXPECT_TRUE(form.ButtonOriginal->isVisibleTo(&form))
        << "Original Image brings back the capture";
    const TBitmap edited = form.Document().Current();
    EXPECT_EQ(PixelAt(edited, 150, 110), RGBColor(0, 0, 0));
    EXPECT_EQ(PixelAt(edited, 20, 230), Ink);

    // The file: the flattened picture for every viewer, the base without the secret.
    const auto bytes = ReadFileBytes(Services.SavePath);
    std::string note;
    const auto content = ReadEditableChunks(bytes, PictureWidth, PictureHeight, note);
    ASSERT_TRUE(content.has_value()) << note;
    for (int y = 100; y < 130; ++y) {
        for (int x = 100; x < 200; ++x) {
            ASSERT_EQ(PixelAt(content->Base, x, y), RGBColor(0, 0, 0)) << x << "," << y;
        }
    }

    // Reopen through Ctrl+O, then delete the rectangle in the editor with the keyboard.
    form.InstallNewImage(Paper());
    form.activateWindow();
    ASSERT_TRUE(e2e::WaitFor([&] { return form.isActiveWindow(); }));
    Key("ctrl+o");
    ASSERT_TRUE(e2e::WaitFor([&] { return form.Document().Current() == edited; }))
        << "viewers and Load see the flattened picture"
        << (Services.Messages.empty() ? "" : Services.Messages.front().toStdString());
    ASSERT_TRUE(form.EditSession().has_value());
    drove = false;
    Services.Drive = [&](QDialog& dialog) {
        auto& editor = static_cast<TFormEditor&>(dialog);
        Show(editor);
        ASSERT_EQ(editor.Canvas->Scene().Count(), 2U) << "the objects came back";
        Tool("s", TEditorTool::Select);
        const QPoint edge = Screen(20, 230);
        e2e::ClickButton(1, edge.x(), edge.y());
        ASSERT_TRUE(e2e::WaitFor([&] { return editor.Canvas->Selected() == 1; }));
        Key("Delete");
        ASSERT_TRUE(e2e::WaitFor([&] { return editor.Canvas->Scene().Count() == 1; }));
        Key("Return");
        ASSERT_TRUE(e2e::WaitFor([&] { return !editor.isVisible(); }));
        drove = true;
    };
    form.activateWindow();
    ASSERT_TRUE(e2e::WaitFor([&] { return form.isActiveWindow(); }));
    Key("ctrl+e");
    ASSERT_TRUE(e2e::WaitFor([&] { return drove; }));
    EXPECT_EQ(PixelAt(form.Document().Current(), 20, 230), White) << "the rectangle is gone";
    EXPECT_EQ(PixelAt(form.Document().Current(), 150, 110), RGBColor(0, 0, 0))
        << "the redaction stays";
}

} // namespace
} // namespace qv
