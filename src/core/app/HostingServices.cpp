/*
 * Holds the fixed table of hosting sites and gives out its rows and the link text for a row. A row
 * is known only by its position, so positions taken from HostingNodes are what HostingLinkText
 * expects, and reordering the table changes their meaning. CharacterCount serves the length limit
 * on link texts.
 */
#include "core/app/HostingServices.h"

#include "core/base/Exception.h"

#include <array>

namespace qv {

namespace {

// clang-format off
constexpr std::array<THostingNode, 22> kNodes = {{
    {true,  "Image",                        "Image"},
    {false, "https://imgur.com",            "Imgur"},
    {false, "https://imgbb.com",            "ImgBB"},
    {false, "https://postimages.org",       "Postimages"},
    {false, "https://www.flickr.com",       "Flickr"},
    {false, "https://imageshack.com",       "ImageShack"},
    {false, "https://photobucket.com",      "Photobucket"},
    {false, "https://gyazo.com",            "Gyazo"},
    {false, "https://imgbox.com",           "imgbox"},
    {false, "https://freeimage.host",       "Freeimage.host"},
    {false, "https://www.imagevenue.com",   "ImageVenue"},
    {false, "https://500px.com",            "500px"},
    {false, "https://www.smugmug.com",      "SmugMug"},
    {true,  "FTP",                          "FTP"},
    {false, "https://www.drivehq.com",      "DriveHQ"},
    {false, "https://www.mediafire.com",    "MediaFire"},
    {true,  "Cloud",                        "Cloud"},
    {false, "https://www.dropbox.com",      "Dropbox"},
    {false, "https://drive.google.com",     "Google Drive"},
    {false, "https://onedrive.live.com",    "OneDrive"},
    {false, "https://www.box.com",          "Box"},
    {false, "https://www.pcloud.com",       "pCloud"},
}};
// clang-format on

} // namespace

// The span points into a constant table with static storage, so it stays valid for the whole run
// and callers need no copy.
std::span<const THostingNode> HostingNodes() noexcept {
    return kNodes;
}

// Counts the bytes that start a character, without checking that the text is valid UTF-8. "é" is
// stored as C3 A9; only C3 counts, so the result is 1. A combining mark is a code point of its own
// and adds one.
std::size_t CharacterCount(std::string_view utf8) noexcept {
    std::size_t count = 0;
    for (const char c : utf8) {
        // Continuation bytes (10xxxxxx) belong to the character before them.
        if ((static_cast<unsigned char>(c) & 0xC0u) != 0x80u) {
            ++count;
        }
    }
    return count;
}

std::string HostingLinkText(std::size_t position) {
    // Positions start at 0, so with 22 rows the last valid one is 21 and 22 throws.
    if (position >= kNodes.size()) {
        throw EInvalidOperation("Hosting node out of range: " + std::to_string(position));
    }
    const std::string_view text = kNodes[position].LinkText;
    // The limit is measured in characters, not bytes, so accented or non-Latin text is not
    // penalised for its longer encoding. A text exactly at the limit is kept; a longer one is
    // replaced whole by the fallback, not cut.
    return std::string(CharacterCount(text) <= kMaxLinkTextLength ? text : kFallbackLinkText);
}

} // namespace qv
