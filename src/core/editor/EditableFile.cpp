/*
 * Saves and reloads pictures whose objects stay editable. On writing, SafeEditableContent burns
 * and crops, the result is flattened to an ordinary PNG, and base and object text are packed into
 * one payload that AppendChunk splits into checksummed chunks. Reading runs the other way:
 * CollectPayload joins the chunks, ReadEditableChunks checks the lengths and decodes the base, and
 * ParseObjects rebuilds the objects line by line. The edits are restored completely or not at all,
 * with the reason passed back in a note. Writer and reader share the layout, the name tables and
 * the version, so these must change together.
 */
#include "core/editor/EditableFile.h"

#include "core/base/Exception.h"
#include "core/base/FileIO.h"
#include "core/image/PictureFile.h"
#include "core/image/PngFile.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <sstream>

namespace qv {

namespace {

constexpr std::array<std::uint8_t, 4> ChunkName{'q', 'v', 'E', 'D'};
constexpr std::size_t MaxChunkData = std::size_t{1} << 20;
constexpr std::uint8_t Version = 1;
constexpr std::size_t MaxObjects = 10000;

// clang-format off
constexpr const char* KindNames[] = {
    "arrow", "line", "rectangle", "ellipse", "pen", "highlighter", "text", "step", "crop",
    "redaction",
};
// In these name lists the position is the enum value: ObjectsText indexes them by it and
// ParseField casts the index back. The names themselves are stored in files, so a changed spelling
// makes existing files fail to parse.
constexpr const char* RedactionNames[] = {"solid", "mosaic", "blur"};
constexpr const char* BackingNames[] = {"outline", "box"};
// clang-format on

template <std::size_t N>
int IndexOf(const char* const (&names)[N], std::string_view name) {
    for (std::size_t i = 0; i < N; ++i) {
        if (name == names[i]) {
            return static_cast<int>(i);
        }
    }
    // Callers raise -1 to 0 before casting, so the enum never holds an invalid value, and report
    // the field as malformed.
    return -1;
}

// Most significant byte first, as PNG requires: 258 is written as 0, 0, 1, 2.
void PutU32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<std::uint8_t>(v >> shift));
    }
}

// Reads four bytes without a check, so the caller must know they exist. Widening each byte first
// keeps the shift by 24 out of signed arithmetic.
std::uint32_t GetU32(const std::uint8_t* p) noexcept {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
           std::uint32_t{p[3]};
}

// Hex digits keep spaces, line breaks and '=' in a text from being taken for separators of the
// object line. The cast to unsigned char matters for bytes from 0x80 up, which could otherwise
// give a negative index.
std::string Hex(const std::string& text) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (const char c : text) {
        const auto b = static_cast<unsigned char>(c);
        out += digits[b >> 4];
        out += digits[b & 15u];
    }
    return out;
}

std::optional<std::string> Unhex(std::string_view hex) {
    if (hex.size() % 2 != 0) {
        return std::nullopt;
    }
    std::string out;
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        unsigned value = 0;
        const auto result = std::from_chars(hex.data() + i, hex.data() + i + 2, value, 16);
        // Checking the end pointer refuses pairs such as "4g", where from_chars succeeds after a
        // single digit.
        if (result.ec != std::errc() || result.ptr != hex.data() + i + 2) {
            return std::nullopt;
        }
        out += static_cast<char>(value);
    }
    return out;
}

// Succeeds only if the whole text is one number that fits T, so an empty text, "12x" and an
// overflowing value all fail.
template <class T>
bool ParseNumber(std::string_view text, T& value) {
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    return result.ec == std::errc() && result.ptr == text.data() + text.size();
}

// Reads "3,4;5,6" as two points and appends them. An empty text succeeds without adding a point,
// which ParseObjectLine refuses later. The limit counts the points already in the vector, so
// repeating the field cannot get past it.
bool ParsePoints(std::string_view text, std::vector<TEditorPoint>& points) {
    while (!text.empty()) {
        const std::size_t end = std::min(text.find(';'), text.size());
        const std::string_view pair = text.substr(0, end);
        const std::size_t comma = pair.find(',');
        TEditorPoint p;
        if (comma == std::string_view::npos || !ParseNumber(pair.substr(0, comma), p.X) ||
            !ParseNumber(pair.substr(comma + 1), p.Y) || points.size() >= MaxEditorPoints) {
            return false;
        }
        points.push_back(p);
        // The last pair has no ';' after it, so end + 1 would go past the end, which remove_prefix
        // does not allow.
        text.remove_prefix(std::min(end + 1, text.size()));
    }
    return true;
}

// One "key=value" field of an object line; false when the value is malformed.
bool ParseField(std::string_view key, std::string_view value, TEditorObject& o) {
    int number = 0;
    if (key == "kind") {
        const int kind = IndexOf(KindNames, value);
        o.Kind = static_cast<TEditorKind>(std::max(kind, 0));
        return kind >= 0;
    }
    if (key == "redaction" || key == "backing") {
        const int index =
            key == "redaction" ? IndexOf(RedactionNames, value) : IndexOf(BackingNames, value);
        if (key == "redaction") {
            o.Redaction = static_cast<TRedactionStyle>(std::max(index, 0));
        } else {
            o.Backing = static_cast<TTextBacking>(std::max(index, 0));
        }
        return index >= 0;
    }
    if (key == "points") {
        return ParsePoints(value, o.Points);
    }
    if (key == "text") {
        auto text = Unhex(value);
        o.Text = text.value_or(std::string());
        return text.has_value() && o.Text.size() <= MaxEditorTextBytes;
    }
    if (key == "seed") {
        return ParseNumber(value, o.Seed);
    }
    // clang-format off
    const std::pair<const char*, int*> numbers[] = {
        {"color", &o.Color}, {"width", &o.Width}, {"opacity", &o.Opacity},
        {"font", &o.FontSize}, {"number", &o.Number},
    };
    // clang-format on
    for (const auto& [name, field] : numbers) {
        // Only the syntax is checked here; ParseObjectLine passes the finished object to
        // KeepInRange.
        if (key == name) {
            return ParseNumber(value, *field);
        }
    }
    if (key == "filled" || key == "burnt") {
        const bool valid = ParseNumber(value, number) && (number == 0 || number == 1);
        (key == "filled" ? o.Filled : o.Burnt) = number != 0;
        return valid;
    }
    return true; // unknown keys are left for later versions
}

// Splits a line at spaces into key=value fields, in any order. Kind and at least one point are
// required; other missing fields keep the defaults of TEditorObject.
std::optional<TEditorObject> ParseObjectLine(std::string_view line) {
    TEditorObject o;
    bool kindSeen = false;
    while (!line.empty()) {
        const std::size_t end = std::min(line.find(' '), line.size());
        const std::string_view field = line.substr(0, end);
        // The field is removed before the empty-field test, since its continue would otherwise
        // loop forever on a double space.
        line.remove_prefix(std::min(end + 1, line.size()));
        const std::size_t eq = field.find('=');
        if (field.empty()) {
            continue;
        }
        if (eq == std::string_view::npos ||
            !ParseField(field.substr(0, eq), field.substr(eq + 1), o)) {
            return std::nullopt;
        }
        kindSeen = kindSeen || field.substr(0, eq) == "kind";
    }
    if (!kindSeen || o.Points.empty()) {
        return std::nullopt;
    }
    KeepInRange(o);
    return o;
}

// Appends length, type, data and CRC, 12 bytes more than the data. The length counts the data
// alone, while the CRC covers type and data, hence typeAt.
void AppendChunk(std::vector<std::uint8_t>& out, std::span<const std::uint8_t> data) {
    PutU32(out, static_cast<std::uint32_t>(data.size()));
    const std::size_t typeAt = out.size();
    out.insert(out.end(), ChunkName.begin(), ChunkName.end());
    out.insert(out.end(), data.begin(), data.end());
    // The CRC is complete before PutU32 starts to append, so the span is no longer in use if the
    // vector reallocates.
    PutU32(out, PngCrc(std::span(out).subspan(typeAt)));
}

// The concatenated data of the editor chunks, or nothing (with a note) when the chunk structure
// is damaged. An ordinary PNG gives an empty payload and no note.
std::optional<std::vector<std::uint8_t>> CollectPayload(std::span<const std::uint8_t> png,
                                                        std::string& note) {
    std::vector<std::uint8_t> payload;
    std::size_t at = 8;
    // Starts behind the 8-byte PNG signature; a chunk takes at least 12 bytes, for its length,
    // type and CRC.
    while (at + 12 <= png.size()) {
        const std::uint32_t length = GetU32(png.data() + at);
        const auto type = png.subspan(at + 4, 4);
        const bool ours = std::equal(type.begin(), type.end(), ChunkName.begin());
        // The loop condition keeps this subtraction from wrapping. Passing the test also means
        // that the chunk lies wholly inside the file, so the reads below and the step to the next
        // chunk stay in bounds.
        if (length > png.size() - at - 12) {
            // A damaged ordinary chunk is the picture reader's business, not ours.
            if (!ours && payload.empty()) {
                return payload;
            }
            // An ordinary chunk also ends here once editor data has been collected, because
            // further pieces could lie beyond the break.
            note = "an editor chunk is cut short";
            return std::nullopt;
        }
        if (ours) {
            // The body begins with the four type bytes because the CRC includes them; they are
            // skipped when the data is appended.
            const auto body = png.subspan(at + 4, 4 + std::size_t{length});
            if (PngCrc(body) != GetU32(png.data() + at + 8 + length)) {
                note = "an editor chunk fails its checksum";
                return std::nullopt;
            }
            payload.insert(payload.end(), body.begin() + 4, body.end());
        }
        if (std::memcmp(type.data(), "IEND", 4) == 0) {
            break;
        }
        at += 12 + std::size_t{length};
    }
    return payload;
}

} // namespace

// Inverting the value on entry and exit lets calls be chained: passing the CRC of one block as crc
// when processing the next gives the CRC of both together. Empty input returns crc unchanged.
std::uint32_t PngCrc(std::span<const std::uint8_t> bytes, std::uint32_t crc) noexcept {
    // Built once, on the first call. Each entry holds the effect of one byte value, worked out in
    // eight shifts from the lowest bit, so the loop below needs one look-up per byte.
    static const auto table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int k = 0; k < 8; ++k) {
                c = (c & 1u) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            }
            t[n] = c;
        }
        return t;
    }();
    crc = ~crc;
    for (const std::uint8_t b : bytes) {
        crc = table[(crc ^ b) & 0xFFu] ^ (crc >> 8);
    }
    return ~crc;
}

std::string ObjectsText(const std::vector<TEditorObject>& objects) {
    std::ostringstream out;
    // The int conversion is needed because a stream prints a uint8_t as a character. ParseObjects
    // compares this line with a literal that contains the 1, so a new Version needs a change there
    // too.
    out << "quorvane-objects " << int{Version} << '\n';
    for (const TEditorObject& o : objects) {
        out << "kind=" << KindNames[static_cast<int>(o.Kind)] << " color=" << o.Color
            << " width=" << o.Width << " opacity=" << o.Opacity << " filled=" << int{o.Filled}
            << " font=" << o.FontSize << " backing=" << BackingNames[static_cast<int>(o.Backing)]
            << " number=" << o.Number
            << " redaction=" << RedactionNames[static_cast<int>(o.Redaction)] << " seed=" << o.Seed
            << " burnt=" << int{o.Burnt} << " text=" << Hex(o.Text) << " points=";
        for (std::size_t i = 0; i < o.Points.size(); ++i) {
            out << (i > 0 ? ";" : "") << o.Points[i].X << ',' << o.Points[i].Y;
        }
        out << '\n';
    }
    return out.str();
}

std::optional<std::vector<TEditorObject>> ParseObjects(const std::string& text, std::string& note) {
    std::istringstream in(text);
    std::string line;
    if (!std::getline(in, line) || line != "quorvane-objects 1") {
        note = "the objects are of an unknown version";
        return std::nullopt;
    }
    std::vector<TEditorObject> objects;
    while (std::getline(in, line)) {
        if (line.empty()) {
            continue;
        }
        auto object = ParseObjectLine(line);
        // One bad line, or one object above MaxObjects, rejects the whole text. The note counts
        // from 1: with two objects already read, it names object 3.
        if (!object || objects.size() >= MaxObjects) {
            note = "object " + std::to_string(objects.size() + 1) + " is malformed";
            return std::nullopt;
        }
        objects.push_back(std::move(*object));
    }
    return objects;
}

TEditableContent SafeEditableContent(const TBitmap& base,
                                     const std::vector<TEditorObject>& objects) {
    // Redactions are burnt before the cut because their coordinates refer to the uncropped
    // picture; cutting first would put them in the wrong place.
    TEditableContent content{BurnRedactions(base, objects), {}};
    const TEditorRect crop = CropBox(objects, content.Base.Width(), content.Base.Height());
    if (crop != TEditorRect{0, 0, content.Base.Width(), content.Base.Height()}) {
        content.Base = CutOut(content.Base, crop);
    }
    for (TEditorObject o : objects) {
        if (o.Kind == TEditorKind::Crop) {
            continue;
        }
        // Moves the object into the coordinates of the cut base: with a crop starting at (100,
        // 50), by (-100, -50). Without a cut both offsets are 0.
        MoveBy(o, -crop.Left, -crop.Top);
        o.Burnt = o.Burnt || o.Kind == TEditorKind::Redaction;
        content.Objects.push_back(std::move(o));
    }
    return content;
}

std::vector<std::uint8_t> EncodeEditablePng(const TEditableContent& content,
                                            const TTextPainter& text) {
    // Both the visible picture and the stored base come from this one result, so they agree on
    // crop and redactions.
    const TEditableContent safe = SafeEditableContent(content.Base, content.Objects);
    std::vector<std::uint8_t> png = WritePng(Flatten(safe.Base, safe.Objects, text));
    std::vector<std::uint8_t> payload{'Q', 'V', 'E', 'D', Version};
    const std::vector<std::uint8_t> base = WritePng(safe.Base);
    PutU32(payload, static_cast<std::uint32_t>(base.size()));
    payload.insert(payload.end(), base.begin(), base.end());
    const std::string objects = ObjectsText(safe.Objects);
    PutU32(payload, static_cast<std::uint32_t>(objects.size()));
    payload.insert(payload.end(), objects.begin(), objects.end());
    // The chunks go just before IEND, the last 12 bytes the PNG writer produced.
    std::vector<std::uint8_t> chunks;
    // The cuts ignore the payload's structure, so a chunk may end in the middle of a number or the
    // base image; the reader joins the data before interpreting it. A payload of 2.5 MiB gives two
    // full chunks and one of half the size.
    for (std::size_t at = 0; at < payload.size(); at += MaxChunkData) {
        AppendChunk(chunks,
                    std::span(payload).subspan(at, std::min(MaxChunkData, payload.size() - at)));
    }
    png.insert(png.end() - 12, chunks.begin(), chunks.end());
    return png;
}

std::optional<TEditableContent> ReadEditableChunks(std::span<const std::uint8_t> png,
                                                   int pictureWidth, int pictureHeight,
                                                   std::string& note) {
    note.clear();
    const auto payload = CollectPayload(png, note);
    // A damaged chunk has already set the note, whereas a PNG without editor data leaves it empty,
    // which lets the caller tell the two cases apart.
    if (!payload || payload->empty()) {
        return std::nullopt;
    }
    const std::span<const std::uint8_t> data(*payload);
    // Nine bytes hold the mark, the version and the base length, so the size test must come first
    // for the reads after it to be valid.
    if (data.size() < 9 || std::memcmp(data.data(), "QVED", 4) != 0 || data[4] != Version) {
        note = "the editor data is of an unknown version";
        return std::nullopt;
    }
    const std::uint32_t baseSize = GetU32(data.data() + 5);
    // The order matters: the first test keeps the later subtractions from wrapping, and the second
    // makes sure the text length can be read. The third demands an exact fit: a payload of 163
    // bytes with a base of 100 must state 50 bytes of text, and trailing bytes are refused.
    if (baseSize > data.size() - 9 || data.size() - 9 - baseSize < 4 ||
        GetU32(data.data() + 9 + baseSize) != data.size() - 13 - baseSize) {
        note = "the editor data is cut short";
        return std::nullopt;
    }
    TEditableContent content;
    // A decoding error becomes a note, so LoadPictureWithEdits can still return the flattened
    // picture.
    try {
        content.Base = ReadPng(data.subspan(9, baseSize), "editor base");
        content.Base.SetPixelFormat(pf24bit);
    } catch (const Exception& error) {
        note = std::string("the picture beneath the objects is damaged (") + error.what() + ")";
        return std::nullopt;
    }
    if (content.Base.Width() != pictureWidth || content.Base.Height() != pictureHeight) {
        note = "the picture beneath the objects does not match the picture";
        return std::nullopt;
    }
    // 13 is the 9 bytes before the base plus the 4 of the text length. The conversion to size_t
    // keeps a large baseSize from wrapping in 32-bit arithmetic.
    const auto text = data.subspan(13 + std::size_t{baseSize});
    auto objects = ParseObjects(std::string(text.begin(), text.end()), note);
    if (!objects) {
        return std::nullopt;
    }
    content.Objects = std::move(*objects);
    return content;
}

// The picture is loaded first, and its size is what the stored base is checked against. The
// extension alone decides whether the file is read again for editor chunks. Damaged chunks leave
// Edits empty and fill Note, while Picture stays usable.
TLoadedPicture LoadPictureWithEdits(const std::filesystem::path& path) {
    TLoadedPicture loaded{LoadPictureFile(path), std::nullopt, {}};
    if (FormatFromExtension(path) != TPictureFormat::Png) {
        return loaded;
    }
    const auto bytes = ReadFileBytes(path);
    loaded.Edits =
        ReadEditableChunks(bytes, loaded.Picture.Width(), loaded.Picture.Height(), loaded.Note);
    return loaded;
}

} // namespace qv
