/*
 * Guards the fixed table of hosting services, a flat list in which each group node is followed by
 * its services. The tests rebuild the groups from that order, check each entry's name and address,
 * and check the character count that the name limit rests on. Moving a node in the table can
 * therefore change which group it counts for.
 */
#include "core/app/HostingServices.h"
#include "core/base/Exception.h"
#include "support/TestSupport.h"

#include <set>
#include <string>
#include <vector>

namespace qv {
namespace {

struct TGroup {
    std::string Caption;
    int Services = 0;
};

// The tree as the dialog builds it: each group with the services that follow it.
std::vector<TGroup> GroupsOf(std::span<const THostingNode> nodes) {
    std::vector<TGroup> groups;
    for (const THostingNode& node : nodes) {
        if (node.IsGroup) {
            groups.push_back({std::string(node.Caption), 0});
        } else {
            // The expectation only records the failure and goes on, so the condition after it is
            // still needed: back() on an empty vector is undefined.
            EXPECT_FALSE(groups.empty()) << "a service before the first group: " << node.Caption;
            if (!groups.empty()) {
                ++groups.back().Services;
            }
        }
    }
    return groups;
}

TEST(HostingServices, ThreeGroupsOfTwelveTwoAndFiveServicesInTwentyTwoNodes) {
    const auto nodes = HostingNodes();
    // 3 groups and 12 + 2 + 5 services make 22 nodes.
    ASSERT_EQ(nodes.size(), 22u);
    const std::vector<TGroup> groups = GroupsOf(nodes);
    // Stops the test here if the count is wrong, because the lines below index three groups.
    ASSERT_EQ(groups.size(), 3u);
    EXPECT_EQ(groups[0].Caption, "Image");
    EXPECT_EQ(groups[0].Services, 12);
    EXPECT_EQ(groups[1].Caption, "FTP");
    EXPECT_EQ(groups[1].Services, 2);
    EXPECT_EQ(groups[2].Caption, "Cloud");
    EXPECT_EQ(groups[2].Services, 5);
}

TEST(HostingServices, EveryServiceIsADistinctWebAddressWithAShortEnoughName) {
    std::set<std::string_view> addresses;
    for (std::size_t i = 0; i < HostingNodes().size(); ++i) {
        const THostingNode& node = HostingNodes()[i];
        // The limit is in characters, not bytes, so a name with accents is not counted too long.
        EXPECT_LE(CharacterCount(node.LinkText), kMaxLinkTextLength) << node.LinkText;
        EXPECT_FALSE(node.LinkText.empty());
        // The table's entry is what the dialog puts into the name field, unchanged.
        EXPECT_EQ(HostingLinkText(i), node.LinkText);
        // A group has no address: its name is its caption, and the address checks below are
        // skipped.
        if (node.IsGroup) {
            EXPECT_EQ(node.LinkText, node.Caption);
            continue;
        }
        EXPECT_TRUE(node.Caption.starts_with("https://")) << node.Caption;
        EXPECT_EQ(node.Caption.find(' '), std::string_view::npos) << node.Caption;
        // insert reports false in second when the address is already in the set, which is how a
        // duplicate is found.
        EXPECT_TRUE(addresses.insert(node.Caption).second) << "twice: " << node.Caption;
    }
}

TEST(HostingServices, CharactersAreCountedNotBytes) {
    EXPECT_EQ(CharacterCount(""), 0u);
    EXPECT_EQ(CharacterCount("abc"), 3u);
    // Five bytes, three characters: each é takes two bytes in UTF-8. The next line has seven
    // bytes, 3 + 4, for two characters.
    EXPECT_EQ(CharacterCount("\xC3\xA9t\xC3\xA9"), 3u);            // "été"
    EXPECT_EQ(CharacterCount("\xE2\x82\xAC\xF0\x9F\x93\xB7"), 2u); // euro sign, camera
}

TEST(HostingServices, APositionOutsideTheTableIsAnError) {
    // Valid positions run from 0 to 21, so 22 is the first one outside.
    EXPECT_THROW_MSG(HostingLinkText(22), EInvalidOperation, "Hosting node out of range: 22");
}

} // namespace
} // namespace qv
