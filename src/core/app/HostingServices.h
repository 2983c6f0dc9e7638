// The built-in list of hosting services that the hosting dialog offers in its tree: three groups
// ("Image", "FTP", "Cloud") each followed by its services, and the link text of every node.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace qv {

/// One node of the service tree, in tree order.
struct THostingNode {
    bool IsGroup;              ///< a group caption rather than a service
    std::string_view Caption;  ///< the group's caption, or the service's web address
    std::string_view LinkText; ///< the link text the node's position looks up
};

/// Every node of the tree in order: each group followed by its services (22 nodes).
std::span<const THostingNode> HostingNodes() noexcept;

/// The longest link text the hosting dialog accepts.
inline constexpr std::size_t kMaxLinkTextLength = 16;

/// The link text used for a service whose table entry is longer than kMaxLinkTextLength.
inline constexpr std::string_view kFallbackLinkText = "image host";

/// The number of characters (code points) of UTF-8 text.
std::size_t CharacterCount(std::string_view utf8) noexcept;

/// The link text for the node at `position` (0-based over the whole tree): its table entry when
/// that has at most kMaxLinkTextLength characters, otherwise kFallbackLinkText. Throws
/// EInvalidOperation for a position outside the table.
std::string HostingLinkText(std::size_t position);

} // namespace qv
