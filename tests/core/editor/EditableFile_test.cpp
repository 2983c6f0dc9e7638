/*
 * Writes pictures with editor objects as PNG files and reads them back, both as an ordinary viewer
 * does and as the editor does. EncodeEditablePng stores the flattened picture for viewers and adds
 * chunks with the base and the objects, which ReadEditableChunks returns. What a redaction covers
 * must be missing from both pictures. Damaged chunks or malformed object text must give an empty
 * result and a note with the reason, while an ordinary PNG gives an empty result and no note.
 */
#include "core/base/FileIO.h"
#include "core/editor/EditableFile.h"
#include "core/image/PngFile.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>

namespace qv {
namespace {

TEditorObject Make(TEditorKind kind, std::vector<TEditorPoint> points) {
    TEditorObject o;
    o.Kind = kind;
    o.Points = std::move(points);
    return o;
}

// The tests rely on this order: index 0 is the text and index 2 the redaction. The text holds
// quotes, an equals sign, spaces and a line break, which also have a meaning in the key=value
// lines that ParseObjects reads, so they must be escaped to survive. The seed is the largest
// 32-bit value and one pen point is negative, to catch a narrower or unsigned reading.
std::vector<TEditorObject> SampleObjects() {
    TEditorObject text = Make(TEditorKind::Text, {{3, 4}, {30, 20}});
    text.Text = "Grüße \"quoted\" = a b\nsecond line";
    text.Backing = TTextBacking::Box;
    text.FontSize = 31;
    TEditorObject pen = Make(TEditorKind::Pen, {{1, 1}, {5, 9}, {-3, 40}});
    pen.Opacity = 35;
    pen.Color = RGBColor(1, 2, 3);
    TEditorObject redaction = Make(TEditorKind::Redaction, {{10, 10}, {20, 15}});
    redaction.Redaction = TRedactionStyle::Mosaic;
    redaction.Seed = 0xFFFFFFFFu;
    TEditorObject step = Make(TEditorKind::Step, {{40, 30}});
    step.Number = 3;
    TEditorObject box = Make(TEditorKind::Ellipse, {{0, 0}, {47, 35}});
    box.Filled = true;
    box.Width = 17;
    return {text, pen, redaction, step, box};
}

TEST(EditableFile, ObjectsSurviveTheirTextForm) {
    std::string note;
    const auto objects = SampleObjects();
    const auto back = ParseObjects(ObjectsText(objects), note);
    ASSERT_TRUE(back.has_value()) << note;
    EXPECT_EQ(*back, objects);
}

TEST(EditableFile, ViewersSeeTheFlattenedPictureAndWeGetTheObjectsBack) {
    const TBitmap base = test::RandomBitmap(48, 36, pf24bit, 7);
    const auto objects = SampleObjects();
    const auto png = EncodeEditablePng({base, objects}, {});
    const TBitmap shown = ReadPng(png, "editable");
    EXPECT_TRUE(test::SameBitmap(Flatten(base, objects), shown));

    std::string note;
    const auto content = ReadEditableChunks(png, shown.Width(), shown.Height(), note);
    ASSERT_TRUE(content.has_value()) << note;
    EXPECT_TRUE(note.empty());
    EXPECT_TRUE(test::SameBitmap(BurnRedactions(base, objects), content->Base))
        << "the base is stored with the redactions burnt in";
    ASSERT_EQ(content->Objects.size(), objects.size());
    // Index 2 is the redaction. Its pixels are already replaced in the stored base, and the flag
    // records that.
    EXPECT_TRUE(content->Objects[2].Burnt);
    EXPECT_EQ(content->Objects[0].Text, objects[0].Text);
    EXPECT_TRUE(test::SameBitmap(shown, Flatten(content->Base, content->Objects)))
        << "reopening gives the same picture";
}

TEST(EditableFile, EveryOutputHidesWhatARedactionCovers) {
    TEditorObject redaction = Make(TEditorKind::Redaction, {{4, 4}, {27, 19}});
    redaction.Redaction = TRedactionStyle::Mosaic;
    redaction.Seed = 99;
    TEditorObject crop = Make(TEditorKind::Crop, {{2, 2}, {29, 21}});
    std::vector<TBitmap> bases;
    std::vector<std::vector<std::uint8_t>> files;
    // Two unrelated random pictures get the same redaction and crop. Bytes that agree under the
    // redaction in both files therefore cannot come from the pictures.
    for (std::uint32_t seed : {11u, 12u}) {
        files.push_back(
            EncodeEditablePng({test::RandomBitmap(40, 30, pf24bit, seed), {redaction, crop}}, {}));
    }
    std::string note;
    std::vector<TBitmap> shown;
    std::vector<TBitmap> stored;
    for (const auto& file : files) {
        shown.push_back(ReadPng(file, "editable"));
        const auto content =
            ReadEditableChunks(file, shown.back().Width(), shown.back().Height(), note);
        ASSERT_TRUE(content.has_value()) << note;
        stored.push_back(content->Base);
        EXPECT_EQ(content->Objects.size(), 1U) << "the crop is applied, not kept";
    }
    // Corners are inclusive: columns 2 to 29 make 28.
    ASSERT_EQ(shown[0].Width(), 28) << "the file is cut to the crop";
    // The redaction's box moved with the crop: (2..25, 2..17) in the stored pictures.
    for (int y = 2; y <= 17; ++y) {
        for (int x = 2; x <= 25; ++x) {
            // Rows hold three bytes per pixel, so pixel x starts at byte 3 * x. The first check
            // covers the picture viewers see, the next one the stored base.
            ASSERT_EQ(std::memcmp(shown[0].ScanLine(y) + 3 * x, shown[1].ScanLine(y) + 3 * x, 3),
                      0);
            ASSERT_EQ(std::memcmp(stored[0].ScanLine(y) + 3 * x, stored[1].ScanLine(y) + 3 * x, 3),
                      0);
        }
    }
}

TEST(EditableFile, DamagedChunksLoadAsAPlainPictureWithANote) {
    const TBitmap base = test::RandomBitmap(20, 10, pf24bit, 8);
    const auto good = EncodeEditablePng({base, SampleObjects()}, {});
    // The first editor chunk starts where the plain PNG's IEND was.
    const std::size_t chunk = WritePng(Flatten(base, SampleObjects())).size() - 12;
    ASSERT_EQ(std::memcmp(good.data() + chunk + 4, "qvED", 4), 0);
    struct TCase {
        const char* Name;
        std::function<void(std::vector<std::uint8_t>&)> Damage;
        const char* Note;
    };
    // A chunk is a big-endian length, then the type at +4, the data at +8 and the checksum after
    // the data. Flipping a data byte leaves the stored checksum stale, and 0x7F as the top length
    // byte claims over two billion bytes.
    const TCase cases[] = {
        {"a flipped data byte", [&](auto& f) { f[chunk + 8 + 20] ^= 1; }, "checksum"},
        {"a length past the end", [&](auto& f) { f[chunk] = 0x7F; }, "cut short"},
        {"the file cut inside the chunk", [&](auto& f) { f.resize(chunk + 40); }, "cut short"},
        {"another version",
         [&](auto& f) {
             // Changing this data byte alone would be reported as a checksum error. The checksum
             // is computed anew below so that the reader gets as far as the version.
             f[chunk + 8 + 4] = 9;
             const std::uint32_t length =
                 (f[chunk] << 24) | (f[chunk + 1] << 16) | (f[chunk + 2] << 8) | f[chunk + 3];
             // A PNG checksum covers the type and the data but not the length, hence 4 + length
             // bytes from the type on.
             const std::uint32_t crc = PngCrc(std::span(f).subspan(chunk + 4, 4 + length));
             for (int i = 0; i < 4; ++i) {
                 // Highest byte first: the shifts are 24, 16, 8 and 0.
                 f[chunk + 8 + length + i] = static_cast<std::uint8_t>(crc >> (24 - 8 * i));
             }
         },
         "unknown version"},
    };
    for (const TCase& c : cases) {
        auto file = good;
        c.Damage(file);
        std::string note;
        EXPECT_FALSE(ReadEditableChunks(file, 20, 10, note).has_value()) << c.Name;
        EXPECT_NE(note.find(c.Note), std::string::npos) << c.Name << ": " << note;
    }
    std::string note;
    // The chunks are intact here, but the width asked for is 21 and the picture's is 20.
    EXPECT_FALSE(ReadEditableChunks(good, 21, 10, note).has_value());
    EXPECT_NE(note.find("does not match"), std::string::npos) << note;
    // The note still holds the mismatch text from the call before, so the reader has to clear it
    // itself for the next check to pass.
    EXPECT_FALSE(ReadEditableChunks(WritePng(base), 20, 10, note).has_value());
    EXPECT_TRUE(note.empty()) << "an ordinary PNG is no damaged editable file";
}

TEST(EditableFile, MalformedObjectTextIsRefused) {
    // In order: another version, an unknown kind, a point with one coordinate, a width that is no
    // number, a text without quotes, a line without a kind and a line without points.
    const char* const texts[] = {
        "quorvane-objects 2\n",
        "quorvane-objects 1\nkind=spiral points=1,1\n",
        "quorvane-objects 1\nkind=line points=1,1;2\n",
        "quorvane-objects 1\nkind=line width=wide points=1,1\n",
        "quorvane-objects 1\nkind=text text=4 points=1,1\n",
        "quorvane-objects 1\nwidth=3\n",
        "quorvane-objects 1\nkind=line\n",
    };
    for (const char* text : texts) {
        std::string note;
        EXPECT_FALSE(ParseObjects(text, note).has_value()) << text;
        EXPECT_FALSE(note.empty()) << text;
    }
    std::string note;
    const auto parsed =
        ParseObjects("quorvane-objects 1\nkind=line later=x points=1,1;9,9\n", note);
    ASSERT_TRUE(parsed.has_value()) << "fields of later versions are skipped: " << note;
    EXPECT_EQ(parsed->front().Points.size(), 2U);
}

TEST(EditableFile, LoadingReadsTheObjectsOnlyFromPng) {
    test::TTempFolder folder;
    const TBitmap base = test::RandomBitmap(16, 12, pf24bit, 9);
    WriteFileAtomically(folder.File("a.png"), EncodeEditablePng({base, SampleObjects()}, {}));
    const TLoadedPicture loaded = LoadPictureWithEdits(folder.File("a.png"));
    ASSERT_TRUE(loaded.Edits.has_value()) << loaded.Note;
    // The step marker's point (40, 30) lies outside this 16 x 12 picture, yet the marker must be
    // kept with the others.
    EXPECT_EQ(loaded.Edits->Objects.size(), SampleObjects().size());
    EXPECT_TRUE(test::SameBitmap(Flatten(base, SampleObjects()), loaded.Picture));
}

} // namespace
} // namespace qv
