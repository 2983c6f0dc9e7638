// The annotation editor driven with real input (XTest presses, drags and keys to the focused
// window): the flattened pixels at known places, undo and redo from the keyboard, and an editable
// file saved, reopened through Ctrl+O and changed again through Ctrl+E on the main window.
#include "core/base/FileIO.h"
#include "core/editor/EditableFile.h"
#include "core/image/PictureFile.h"
#include "core/image/PngFile.h"
#include "support/CaptureE2eSupport.h"
#include "support/MagnifierX11.h"
#include "support/RecordingServices.h"
#include "support/TestSupport.h"
#include "support/XInput.h"
#include "ui/app/TForm1.h"
#include "ui/editor/TFormEditor.h"

#include <QApplication>
#include <QClipboard>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <span>
#include <string>

namespace qv {
namespace {

// The probes, drags and indices below are worked out for this size: its centre is 200,150, and
// TextRow crosses the picture at half height.
constexpr int PictureWidth = 400;
constexpr int PictureHeight = 300;
constexpr int TextRow = 150;

/// White paper with a row of black dots (text the highlighter must not darken).
TBitmap Paper() {
    // The 24-bit format gives three bytes a pixel, which PixelAt and the direct writes through
    // ScanLine in these tests count on.
    TBitmap picture(PictureWidth, PictureHeight, pf24bit);
    for (int y = 0; y < PictureHeight; ++y) {
        std::fill_n(picture.ScanLine(y), 3 * PictureWidth, 255);
    }
    // Dots sit on even columns and odd columns stay white, so two neighbouring pixels can show
    // what a tool does to text and to paper: 20 is a dot, 21 is paper.
    for (int x = 0; x < PictureWidth; x += 2) {
        std::fill_n(picture.ScanLine(TextRow) + 3 * x, 3, 0);
    }
    return picture;
}

// Reads a 24-bit picture, whose bytes lie in the order blue, green, red. There is no range check
// here, so the caller keeps x and y inside the picture.
TColor PixelAt(const TBitmap& b, int x, int y) {
    const std::uint8_t* p = b.ScanLine(y) + 3 * x;
    return RGBColor(p[2], p[1], p[0]);
}

const TColor White = RGBColor(255, 255, 255);
// Taken from a default object and not written out as a number, so the pixel checks follow the
// default colour if it changes.
const TColor Ink = TEditorObject{}.Color; // the colour new objects start with

/// Runs a modal window shown as a normal one while the test's input drives it.
class TEditorServices : public e2e::TRecordingServices {
public:
    // With Drive set, the dialog is shown without a modal loop and Drive works it through to its
    // end. Drive pumps events through its own waits and has to close the dialog before it returns,
    // because the caller gets the dialog's result straight afterwards. With Drive empty, the call
    // goes to the normal modal run.
    int RunModal(QDialog& dialog) override {
        if (!Drive) {
            return TDesktopServices::RunModal(dialog);
        }
        dialog.show();
        Drive(dialog);
        return dialog.result();
    }
    // Answers at once with the prepared path and filter, so no file dialog opens. A test sets both
    // before it sends the key that saves.
    std::optional<TSaveChoice> SaveFile(QWidget*, const TFileDialogSpec&) override {
        return TSaveChoice{SavePath, FilterIndex};
    }
    // Hands back the path used for saving, so Ctrl+O opens the file that the last save to SavePath
    // wrote.
    std::optional<std::filesystem::path> OpenFile(QWidget*, const TFileDialogSpec&) override {
        return SavePath;
    }
    std::function<void(QDialog&)> Drive;
    std::filesystem::path SavePath;
    // Counts within the filter list of the dialog being answered: 1 goes with a .jpg in the flat
    // save but with the .png in the editable save.
    int FilterIndex = 1;
};

// Each test owns its editor as a local object and hands it to Show; Screen, Drag and Tool then
// work on that editor through the Editor pointer. Input goes through the X server and arrives
// later as events, so each helper or test waits for a visible effect before it relies on one. The
// helpers return void because the ASSERT macros leave the function they stand in with a plain
// return.
class EditorE2eTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The test program's main sets this variable when DISPLAY is missing or empty. Skipping in
        // SetUp also keeps the test body from running.
        if (std::getenv("QV_E2E_NO_DISPLAY") != nullptr) {
            GTEST_SKIP() << "no X server";
        }
        // The tests name keys by their characters, so the layout is fixed first.
        ASSERT_TRUE(e2e::SetKeyboardLayout("us"));
        Services.SavePath = Folder.File("editable.png");
    }

    /// Shows the editor, activated, on the paper.
    void Show(TFormEditor& editor) {
        editor.show();
        editor.activateWindow();
        // Keys go to whichever window has the focus, so nothing may be typed before the editor is
        // the active window.
        ASSERT_TRUE(e2e::WaitFor([&] { return editor.isActiveWindow(); }));
        ASSERT_TRUE(e2e::WaitFor([&] { return editor.Canvas->isVisible(); }));
        // Set last, once the canvas is visible and its coordinates can be mapped to the screen.
        Editor = &editor;
    }

    // Maps an image pixel through the canvas's present view to a screen position. The result holds
    // for the moment of the call, so it is worked out anew for each press.
    QPoint Screen(int x, int y) const {
        return Editor->Canvas->mapToGlobal(Editor->Canvas->ToWidget({x, y}).toPoint());
    }

    // Takes key names as xdotool spells them, such as "ctrl+shift+z". The check covers the sending
    // and not the effect, so callers wait for what the key should change.
    void Key(const char* keys) {
        ASSERT_TRUE(e2e::XDoTool({QStringLiteral("key"), QString::fromLatin1(keys)})) << keys;
    }

    /// Presses at one image pixel, moves to another and releases; waits until the scene counts
    /// `objects` objects.
    void Drag(TEditorPoint from, TEditorPoint to, std::size_t objects) {
        // Both ends are mapped before the button goes down, so the drag keeps its screen path even
        // if the view changes under it.
        const QPoint a = Screen(from.X, from.Y);
        const QPoint b = Screen(to.X, to.Y);
        e2e::MouseButton(1, true, a.x(), a.y());
        // Stopping halfway gives the canvas motion between the two ends: a drag from 20,50 to
        // 200,50 passes 110,50.
        e2e::MovePointerTo((a.x() + b.x()) / 2, (a.y() + b.y()) / 2);
        e2e::MovePointerTo(b.x(), b.y());
        e2e::MouseButton(1, false, b.x(), b.y());
        // `objects` is the total in the scene after the drag, not the number added, so successive
        // drags pass 1, 2, 3.
        ASSERT_TRUE(e2e::WaitFor([&] { return Editor->Canvas->Scene().Count() == objects; }))
            << "drag to " << to.X << "," << to.Y << " left " << Editor->Canvas->Scene().Count();
    }

    void Tool(const char* key, TEditorTool tool) {
        Key(key);
        // A press sent before the switch has been handled would still draw with the previous tool.
        ASSERT_TRUE(e2e::WaitFor([&] { return Editor->Canvas->Tool() == tool; })) << key;
    }

    test::TTempFolder Folder;
    TEditorServices Services;
    // Not owned. It points at a local of the running test, so the helpers may be used only between
    // Show and the end of that editor's life.
    TFormEditor* Editor = nullptr;
};

TEST_F(EditorE2eTest, EveryToolInksItsPixelsAndKeysUndoAndApply) {
    std::optional<TBitmap> applied;
    TFormEditor editor(Services,
                       [&](const TBitmap& result, const TEditableContent&) { applied = result; });
    editor.Open(Paper());
    Show(editor);

    // The shaft runs along y = 50 with its tip at x = 200. The probes below depend on this: 190,55
    // lies in the head but off the shaft, and 206,50 lies beyond the tip.
    Tool("a", TEditorTool::Arrow);
    Drag({20, 50}, {200, 50}, 1);
    Tool("f", TEditorTool::FilledRectangle);
    Drag({250, 20}, {330, 80}, 2);
    Tool("h", TEditorTool::Highlighter);
    // Runs along the row of dots from 10 to 200, so it covers both the dot at 20 and the paper at
    // 21.
    Drag({10, TextRow}, {200, TextRow}, 3);
    Tool("t", TEditorTool::Text);
    const QPoint at = Screen(30, 200);
    e2e::ClickButton(1, at.x(), at.y());
    // Plain letters choose tools while no text is being edited, so typing has to wait until the
    // text is open.
    ASSERT_TRUE(e2e::WaitFor([&] { return editor.Canvas->EditingText(); }));
    ASSERT_TRUE(e2e::XDoTool({QStringLiteral("type"), QStringLiteral("Hi")}));
    Key("Return");
    ASSERT_TRUE(e2e::WaitFor([&] { return editor.Canvas->Scene().Count() == 4; }));
    EXPECT_EQ(editor.Canvas->Scene()[3].Text, "Hi");
    EXPECT_TRUE(editor.isVisible()) << "Enter in the text ends the text, not the editor";

    // Undo the text and the highlighter, redo both with the two redo keys.
    Key("ctrl+z");
    Key("ctrl+z");
    // Two undos are checked with one wait, as the count reaches 2 only after both. The redo keys
    // are waited for one by one, so that each of them is shown to work.
    ASSERT_TRUE(e2e::WaitFor([&] { return editor.Canvas->Scene().Count() == 2; }));
    Key("ctrl+shift+z");
    ASSERT_TRUE(e2e::WaitFor([&] { return editor.Canvas->Scene().Count() == 3; }));
    Key("ctrl+y");
    ASSERT_TRUE(e2e::WaitFor([&] { return editor.Canvas->Scene().Count() == 4; }));

    // The same key that ended the text now applies the picture, because no text is being edited
    // any more.
    Key("Return");
    ASSERT_TRUE(e2e::WaitFor([&] { return applied.has_value(); }));
    // The two highlighter probes are neighbours with different starting colours: the paper at 21
    // takes on the highlight, while the dot at 20 has to stay black.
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
    // Object 3 is the text, the fourth one placed. The box is taken from the scene because its
    // size depends on the font.
    const TEditorRect box = Bounds(editor.Canvas->Scene()[3]);
    int inked = 0;
    for (int y = box.Top; y < box.Bottom; ++y) {
        for (int x = box.Left; x < box.Right; ++x) {
            // Counts exact matches, so a glyph edge blended with the paper adds nothing; this is
            // why the check below asks for a modest number and not for a set of pixels.
            inked += PixelAt(out, x, y) == Ink ? 1 : 0;
        }
    }
    EXPECT_GT(inked, 20) << "the text is inked in its colour within its box";
    EXPECT_EQ(PixelAt(out, box.Right + 2, box.Top + 2), White);
}

TEST_F(EditorE2eTest, EveryToolPlacesMovesAndResizesWithKeysAlone) {
    std::optional<TBitmap> applied;
    TFormEditor editor(Services,
                       [&](const TBitmap& result, const TEditableContent&) { applied = result; });
    editor.Open(Paper());
    Show(editor);
    // clang-format off
    const struct { const char* Key; TEditorTool Tool; TEditorKind Kind; } tools[] = {
        {"a", TEditorTool::Arrow,           TEditorKind::Arrow},
        {"l", TEditorTool::Line,            TEditorKind::Line},
        {"r", TEditorTool::Rectangle,       TEditorKind::Rectangle},
        {"f", TEditorTool::FilledRectangle, TEditorKind::Rectangle},
        {"e", TEditorTool::Ellipse,         TEditorKind::Ellipse},
        {"p", TEditorTool::Pen,             TEditorKind::Pen},
        {"h", TEditorTool::Highlighter,     TEditorKind::Highlighter},
        {"n", TEditorTool::Step,            TEditorKind::Step},
        {"x", TEditorTool::Redaction,       TEditorKind::Redaction},
        {"c", TEditorTool::Crop,            TEditorKind::Crop},
        {"t", TEditorTool::Text,            TEditorKind::Text},
    };
    // clang-format on
    std::size_t count = 0;
    // Objects are added in table order and keep that index, which the later checks use: 3 is the
    // filled rectangle, 9 the crop and 10 the text.
    for (const auto& t : tools) {
        Tool(t.Key, t.Tool);
        Key("Insert");
        // Insert opens a text for typing, so this tool needs some content and Return before its
        // object can be checked.
        if (t.Tool == TEditorTool::Text) {
            ASSERT_TRUE(e2e::WaitFor([&] { return editor.Canvas->EditingText(); }));
            ASSERT_TRUE(e2e::XDoTool({QStringLiteral("type"), QStringLiteral("Hi")}));
            Key("Return");
        }
        ++count;
        ASSERT_TRUE(e2e::WaitFor([&] { return editor.Canvas->Scene().Count() == count; })) << t.Key;
        const TEditorObject& placed = editor.Canvas->Scene()[count - 1];
        EXPECT_EQ(placed.Kind, t.Kind) << t.Key;
        const TEditorRect box = Bounds(placed);
        // The centre is 200,150 and both edges count as inside, so a flat object such as a
        // horizontal line passes too.
        EXPECT_TRUE(box.Left <= PictureWidth / 2 && PictureWidth / 2 <= box.Right &&
                    box.Top <= PictureHeight / 2 && PictureHeight / 2 <= box.Bottom)
            << t.Key << ": placed at the centre of the view";
        EXPECT_EQ(editor.Canvas->Selected(), static_cast<int>(count - 1)) << t.Key;
    }

    // The text placed last is selected; Tab and Shift+Tab walk through the objects.
    Tool("s", TEditorTool::Select);
    // The text has index 10, so four steps back lead to 6 and four steps forward return to 10.
    for (int i = 0; i < 4; ++i) {
        Key("shift+Tab");
    }
    ASSERT_TRUE(e2e::WaitFor([&] { return editor.Canvas->Selected() == 6; }));
    for (int i = 0; i < 4; ++i) {
        Key("Tab");
    }
    ASSERT_TRUE(e2e::WaitFor([&] { return editor.Canvas->Selected() == 10; }));
    Key("Tab");
    ASSERT_TRUE(e2e::WaitFor([&] { return editor.Canvas->Selected() == -1; }))
        << "past the last object Tab leaves the picture";
    ASSERT_TRUE(e2e::WaitFor([&] { return editor.ButtonColor->hasFocus(); }))
        << "on to the style controls";
    Key("shift+Tab");
    ASSERT_TRUE(e2e::WaitFor([&] { return editor.Canvas->hasFocus(); }));
    // The focus came back with nothing selected, so the four presses select 0, 1, 2 and 3.
    for (int i = 0; i < 4; ++i) {
        Key("Tab");
    }
    ASSERT_TRUE(e2e::WaitFor([&] { return editor.Canvas->Selected() == 3; }))
        << "from the picture's start Tab begins with the first object";
    // Kept as a copy, as the scene's own object changes with the keys that follow.
    const TEditorRect before = Bounds(editor.Canvas->Scene()[3]);
    // clang-format off
    const struct { const char* Keys; int Dx; int Dy; int Dw; int Dh; } moves[] = {
        {"Right",           1,   0,  0,  0},
        {"shift+Down",      0,  10,  0,  0},
        {"shift+Left",    -10,   0,  0,  0},
        {"alt+Right",       0,   0,  1,  0},
        {"alt+shift+Down",  0,   0,  0, 10},
        {"alt+Up",          0,   0,  0, -1},
    };
    // clang-format on
    TEditorRect expected = before;
    // The steps add up, each from the result of the one before. A resize moves the right or bottom
    // edge alone, while a move shifts both sides. After all six, the left edge is at -9, the top
    // at +10, the right at -8 and the bottom at +19 against `before`.
    for (const auto& m : moves) {
        Key(m.Keys);
        expected = {expected.Left + m.Dx, expected.Top + m.Dy, expected.Right + m.Dx + m.Dw,
                    expected.Bottom + m.Dy + m.Dh};
        ASSERT_TRUE(e2e::WaitFor([&] { return Bounds(editor.Canvas->Scene()[3]) == expected; }))
            << m.Keys;
    }
    Key("Delete");
    ASSERT_TRUE(e2e::WaitFor([&] { return editor.Canvas->Scene().Count() == count - 1; }));
    Key("ctrl+z");
    // The deleted object has to return to index 3 and not to the end, since the comparison below
    // reads it there.
    ASSERT_TRUE(e2e::WaitFor([&] { return editor.Canvas->Scene().Count() == count; }));
    // One undo for each of the six keys. After five of them the rectangle would still be one pixel
    // off, from the first "Right".
    for (std::size_t i = 0; i < std::size(moves); ++i) {
        Key("ctrl+z");
    }
    ASSERT_TRUE(e2e::WaitFor([&] { return Bounds(editor.Canvas->Scene()[3]) == before; }))
        << "every key was one undo step";
    Key("Return");
    ASSERT_TRUE(e2e::WaitFor([&] { return applied.has_value(); }));
    const TEditorRect crop = Bounds(editor.Canvas->Scene()[9]);
    EXPECT_EQ(applied->Width(), crop.Width()) << "the crop placed by key cut the picture";
}

// Every way a picture leaves the editor, for the same redaction over two different pictures:
// the covered bytes are the same, so nothing of what was beneath left with them. The clipboard
// is read by another program, as a paste elsewhere would.
TEST_F(EditorE2eTest, EveryOutputCarriesTheSameBytesWhereARedactionCovers) {
    if (QStandardPaths::findExecutable(QStringLiteral("xclip")).isEmpty()) {
        GTEST_SKIP() << "xclip (the other clipboard client of these tests) is not installed";
    }
    // The corners fit the 16-pixel grid: 96 is 6 x 16, while 223 and 159 are the last pixels
    // before 14 x 16 = 224 and 10 x 16 = 160. The JPEG comparison therefore keeps a wide area
    // after it is cut to whole blocks.
    const TEditorPoint from{96, 96};
    const TEditorPoint to{223, 159};
    // clang-format off
    const struct { const char* Name; int FilterIndex; bool Blocks; } files[] = {
        {"flat.jpg", 1, true}, // compared in the colour blocks it covers whole
        {"flat.png", 2, false},
        {"flat.bmp", 3, false},
    };
    // clang-format on
    std::map<std::string, TBitmap> outputs[2];
    TEditorRect covered[2];
    for (int picture = 0; picture < 2; ++picture) {
        SCOPED_TRACE(picture);
        std::map<std::string, TBitmap>& out = outputs[picture];
        std::optional<TBitmap> applied;
        TFormEditor editor(
            Services, [&](const TBitmap& result, const TEditableContent&) { applied = result; });
        // The seeds 21 and 22 give two different pictures of the same size, so whatever is equal
        // in the outputs cannot come from the picture itself.
        editor.Open(test::RandomBitmap(PictureWidth, PictureHeight, pf24bit, 21 + picture));
        Show(editor);
        Tool("x", TEditorTool::Redaction);
        Drag(from, to, 1);
        covered[picture] = Bounds(editor.Canvas->Scene()[0]);

        // Without this the wait below could end at once in the second round, on the copy made in
        // the first.
        QApplication::clipboard()->clear();
        Key("ctrl+c");
        ASSERT_TRUE(e2e::WaitFor([] { return QApplication::clipboard()->ownsClipboard(); }));
        QProcess reader;
        reader.start(QStringLiteral("xclip"), {"-selection", "clipboard", "-t", "image/png", "-o"});
        // Our own event loop must run meanwhile to answer the other program.
        ASSERT_TRUE(e2e::WaitFor([&] { return reader.state() == QProcess::NotRunning; }));
        ASSERT_EQ(reader.exitCode(), 0) << reader.readAllStandardError().toStdString();
        const QByteArray png = reader.readAllStandardOutput();
        out["clipboard"] = ReadPng(std::span(reinterpret_cast<const std::uint8_t*>(png.data()),
                                             static_cast<std::size_t>(png.size())),
                                   "clipboard");

        for (const auto& f : files) {
            // The picture's number starts the name, as in "0flat.jpg" and "1flat.jpg". A shared
            // name would let the wait for the file succeed on the one from the first round.
            Services.SavePath = Folder.File(std::to_string(picture) + f.Name);
            Services.FilterIndex = f.FilterIndex;
            Key("ctrl+s");
            ASSERT_TRUE(e2e::WaitFor([&] { return std::filesystem::exists(Services.SavePath); }))
                << f.Name;
            out[f.Name] = LoadPictureFile(Services.SavePath);
        }
        Services.SavePath = Folder.File(std::to_string(picture) + "editable.png");
        Services.FilterIndex = 1;
        Key("ctrl+shift+s");
        ASSERT_TRUE(e2e::WaitFor([&] { return std::filesystem::exists(Services.SavePath); }));
        // One file is read in two ways: decoded as an ordinary PNG, and through its editable
        // chunks for the picture stored beneath the objects. Both have to hide what the redaction
        // covers.
        const auto bytes = ReadFileBytes(Services.SavePath);
        out["editable file as viewers show it"] = ReadPng(bytes, "editable");
        std::string note;
        auto content = ReadEditableChunks(bytes, PictureWidth, PictureHeight, note);
        ASSERT_TRUE(content.has_value()) << note;
        out["editable file's stored picture"] = content->Base;

        Key("Return");
        ASSERT_TRUE(e2e::WaitFor([&] { return applied.has_value(); }));
        out["document (Apply)"] = *applied;
    }
    // The pixels are compared over one area for both rounds, so the redaction must have landed on
    // the same place in each. The width check then rules out an empty area, over which the loops
    // would compare nothing.
    ASSERT_EQ(covered[0], covered[1]);
    ASSERT_GT(covered[0].Width(), 100);
    for (const auto& [name, first] : outputs[0]) {
        SCOPED_TRACE(name);
        const TBitmap& second = outputs[1].at(name);
        ASSERT_EQ(first.Width(), PictureWidth);
        ASSERT_EQ(second.Height(), PictureHeight);
        TEditorRect area = covered[0];
        for (const auto& f : files) {
            if (name == f.Name && f.Blocks) {
                // JPEG codes colour in 16 x 16 blocks and smooths it across their edges by a
                // pixel or two when decoding.
                const auto up = [](int v) { return (v + 15) / 16 * 16 + 2; };
                // Both helpers round inwards, because a partly covered block also carries colour
                // from outside the redaction. An edge at 96 becomes 98 and one at 97 becomes 114;
                // on the far side 224 becomes 222 and 223 becomes 206.
                const auto down = [](int v) { return v / 16 * 16 - 2; };
                area = {up(area.Left), up(area.Top), down(area.Right), down(area.Bottom)};
            }
        }
        for (int y = area.Top; y < area.Bottom; ++y) {
            for (int x = area.Left; x < area.Right; ++x) {
                ASSERT_EQ(PixelAt(first, x, y), PixelAt(second, x, y)) << x << "," << y;
            }
        }
        // Taken outside the redaction. If the two outputs agreed here as well, the equal pixels
        // above would prove nothing.
        EXPECT_NE(PixelAt(first, 10, 10), PixelAt(second, 10, 10)) << "the pictures differ";
    }
}

TEST_F(EditorE2eTest, EscapeAsksBeforeDroppingChanges) {
    bool applied = false;
    TFormEditor editor(Services, [&](const TBitmap&, const TEditableContent&) { applied = true; });
    int asked = 0;
    bool discard = false;
    // Stands in for the question to the user. It reads `discard` when it is called, so changing
    // the variable later changes the next answer.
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
    // Waiting for the question shows that Escape was handled; checking the window's visibility
    // alone would also pass before the key arrived.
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
            // Changes the green byte alone and leaves red and blue at 255, so no pixel of the
            // secret is black beforehand. At 150,110 the product 16500 leaves 116 in the byte.
            // Black found there later can come only from the redaction.
            secret.ScanLine(y)[3 * x + 1] = static_cast<std::uint8_t>(x * y);
        }
    }
    form.InstallNewImage(secret);
    form.activateWindow();
    ASSERT_TRUE(e2e::WaitFor([&] { return form.isActiveWindow(); }));

    // Set as the last step of Drive. A failed ASSERT inside the lambda returns from the lambda
    // alone, which leaves this false and makes the wait outside fail as well.
    bool drove = false;
    Services.Drive = [&](QDialog& dialog) {
        auto& editor = static_cast<TFormEditor&>(dialog);
        Show(editor);
        Tool("x", TEditorTool::Redaction);
        // Reaches past the secret on each side: the secret fills columns 100 to 199 and rows 100
        // to 129.
        Drag({95, 95}, {205, 135}, 1);
        Tool("r", TEditorTool::Rectangle);
        Drag({20, 200}, {80, 260}, 2);
        // Saved while the editor is still open, so the file holds both objects before Return
        // applies them to the document.
        Key("ctrl+shift+s");
        ASSERT_TRUE(e2e::WaitFor([&] { return std::filesystem::exists(Services.SavePath); }));
        Key("Return");
        ASSERT_TRUE(e2e::WaitFor([&] { return !editor.isVisible(); }));
        drove = true;
    };
    Key("ctrl+e");
    // Drive runs nested within the handling of Ctrl+E, so the editor has been worked and closed by
    // the time this wait ends.
    ASSERT_TRUE(e2e::WaitFor([&] { return drove; }));
    EXPECT_TRUE(form.ButtonOriginal->isVisibleTo(&form))
        << "Original Image brings back the capture";
    // A copy, because the document gets another picture before the file is reopened and compared
    // with this one.
    const TBitmap edited = form.Document().Current();
    EXPECT_EQ(PixelAt(edited, 150, 110), RGBColor(0, 0, 0));
    // The rectangle is an outline from 20,200 to 80,260, so the probe is on its left edge.
    EXPECT_EQ(PixelAt(edited, 20, 230), Ink);

    // The file: the flattened picture for every viewer, the base without the secret.
    const auto bytes = ReadFileBytes(Services.SavePath);
    std::string note;
    const auto content = ReadEditableChunks(bytes, PictureWidth, PictureHeight, note);
    ASSERT_TRUE(content.has_value()) << note;
    for (int y = 100; y < 130; ++y) {
        for (int x = 100; x < 200; ++x) {
            // Looks at the stored base and not at the flattened picture, where the redaction drawn
            // on top would hide a secret still kept in the file.
            ASSERT_EQ(PixelAt(content->Base, x, y), RGBColor(0, 0, 0)) << x << "," << y;
        }
    }

    // Reopen through Ctrl+O, then delete the rectangle in the editor with the keyboard.
    form.InstallNewImage(Paper());
    form.activateWindow();
    ASSERT_TRUE(e2e::WaitFor([&] { return form.isActiveWindow(); }));
    Key("ctrl+o");
    // Blank paper was installed just before, so equality with `edited` can come only from the file
    // that was opened.
    ASSERT_TRUE(e2e::WaitFor([&] { return form.Document().Current() == edited; }))
        << "viewers and Load see the flattened picture"
        << (Services.Messages.empty() ? "" : Services.Messages.front().toStdString());
    ASSERT_TRUE(form.EditSession().has_value());
    // Cleared for the second run; left true, it would end the next wait before the editor had
    // opened.
    drove = false;
    Services.Drive = [&](QDialog& dialog) {
        auto& editor = static_cast<TFormEditor&>(dialog);
        Show(editor);
        ASSERT_EQ(editor.Canvas->Scene().Count(), 2U) << "the objects came back";
        Tool("s", TEditorTool::Select);
        // Clicks on the outline itself, at the same left edge as the earlier probe. The rectangle
        // was drawn second, so its index is 1.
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
    // With the rectangle deleted, the white paper of the stored base shows again at its left edge.
    // The redacted area has no such way back, as the base itself is black there.
    EXPECT_EQ(PixelAt(form.Document().Current(), 20, 230), White) << "the rectangle is gone";
    EXPECT_EQ(PixelAt(form.Document().Current(), 150, 110), RGBColor(0, 0, 0))
        << "the redaction stays";
}

} // namespace
} // namespace qv
