// Editable pictures: a PNG that every viewer shows flattened and that carries, in private
// ancillary chunks, the picture beneath the objects and the objects themselves.
//
// The chunks are named "qvED" (ancillary, private, not safe to copy: a program that changes the
// pixels drops them, so stale objects never come back over another picture). Their data,
// concatenated in file order, is
//     "QVED", a version byte (1), a 4-byte big-endian length and that many bytes of a PNG of the
//     base picture, a 4-byte big-endian length and that many bytes of the objects as text.
// Each chunk holds at most 1 MiB, well under what any reader accepts for one chunk. The base is
// stored with every redaction burnt in and cut to the crop, so the file holds nothing that the
// flattened picture hides; the crop is applied and not kept as an object.
#pragma once

#include "core/editor/EditorObject.h"
#include "core/editor/Flatten.h"
#include "core/image/TBitmap.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace qv {

/// What the editor reopens: the picture beneath the objects and the objects.
struct TEditableContent {
    TBitmap Base;
    std::vector<TEditorObject> Objects;
};

/// The content an editable file would keep: redactions burnt into the base (and marked so), the
/// crop applied to the base and the objects moved with it.
TEditableContent SafeEditableContent(const TBitmap& base,
                                     const std::vector<TEditorObject>& objects);

/// The whole editable PNG file for `content` (made safe first): the flattened picture as an
/// ordinary PNG, then the chunks. Text is flattened through `text`.
std::vector<std::uint8_t> EncodeEditablePng(const TEditableContent& content,
                                            const TTextPainter& text);

/// The objects as text, one line each; and back. ParseObjects returns nothing on a malformed text
/// and says why in `note`.
std::string ObjectsText(const std::vector<TEditorObject>& objects);
std::optional<std::vector<TEditorObject>> ParseObjects(const std::string& text, std::string& note);

/// The editable content of a PNG file's bytes, if it holds well-formed chunks. Anything wrong
/// (a bad checksum, a truncated chunk, an unknown version, a base that does not decode or does not
/// match the picture's size) gives nothing and a note saying what; nothing here throws for bad
/// input. `pictureWidth` and `pictureHeight` are those of the flattened picture.
std::optional<TEditableContent> ReadEditableChunks(std::span<const std::uint8_t> png,
                                                   int pictureWidth, int pictureHeight,
                                                   std::string& note);

/// A picture file read as Load reads it, with its editable content when it is an editable PNG.
struct TLoadedPicture {
    TBitmap Picture;
    std::optional<TEditableContent> Edits;
    std::string Note; ///< why a file with editor chunks loaded as a plain picture; else empty
};
TLoadedPicture LoadPictureWithEdits(const std::filesystem::path& path);

/// The CRC-32 of PNG chunks (ISO 3309, as the PNG standard defines it).
std::uint32_t PngCrc(std::span<const std::uint8_t> bytes, std::uint32_t crc = 0) noexcept;

} // namespace qv
