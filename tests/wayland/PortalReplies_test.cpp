// What the program believes of the portal's answers, against a fake Screenshot portal on a bus of
// its own: only the portal's owner answers a request, nobody can name a request in advance, and
// the screenshot file is removed only where the portal leaves its shots.
#include "FakePortalBus.h"
#include "core/image/PictureFile.h"
#include "platform/linux/DesktopPortal.h"
#include "platform/linux/FileUri.h"
#include "platform/linux/PortalScreenshot.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <systemd/sd-bus.h>
#include <vector>

namespace qv::test {
namespace {

namespace fs = std::filesystem;

/// A Screenshot portal that answers every request with the address it is given; `beforeAnswer`
/// runs between the call's return and the Response (where another peer may forge one).
class TFakeScreenshotPortal {
public:
    using THook = std::function<void(sd_bus_message* call, const std::string& requestPath)>;

    explicit TFakeScreenshotPortal(THook beforeAnswer = {})
        : fBeforeAnswer(std::move(beforeAnswer))
        , fBus([this](sd_bus_message* call) { return Answer(call); }) {}

    [[nodiscard]] const TFakePortalBus& Bus() const { return fBus; }
    void AnswerWith(const std::string& uri) {
        const std::lock_guard lock(fLock);
        fUri = uri;
    }
    [[nodiscard]] std::vector<std::string> Tokens() {
        const std::lock_guard lock(fLock);
        return fTokens;
    }

private:
    int Answer(sd_bus_message* call) {
        if (sd_bus_message_is_method_call(call, "org.freedesktop.portal.Screenshot",
                                          "Screenshot") <= 0) {
            return 0;
        }
        const char* parent = nullptr;
        sd_bus_message_read(call, "s", &parent);
        const std::string token = TFakePortalBus::HandleToken(call);
        const std::string path = TFakePortalBus::RequestPath(call, token);
        std::string uri;
        {
            const std::lock_guard lock(fLock);
            fTokens.push_back(token);
            uri = fUri;
        }
        sd_bus_reply_method_return(call, "o", path.c_str());
        if (fBeforeAnswer) {
            fBeforeAnswer(call, path);
        }
        return sd_bus_emit_signal(fBus.Bus(), path.c_str(), "org.freedesktop.portal.Request",
                                  "Response", "ua{sv}", std::uint32_t{0}, 1, "uri", "s",
                                  uri.c_str());
    }

    THook fBeforeAnswer;
    std::mutex fLock;
    std::string fUri;
    std::vector<std::string> fTokens;
    // Last: its thread calls back into the members above.
    TFakePortalBus fBus;
};

/// Points the temporary folder (where the portal leaves its shots) somewhere else while it lives.
class TTemporaryFolderOf {
public:
    explicit TTemporaryFolderOf(const std::string& folder) {
        if (const char* saved = std::getenv("TMPDIR"); saved != nullptr) {
            fSaved = saved;
        }
        setenv("TMPDIR", folder.c_str(), 1);
    }
    ~TTemporaryFolderOf() {
        if (fSaved) {
            setenv("TMPDIR", fSaved->c_str(), 1);
        } else {
            unsetenv("TMPDIR");
        }
    }
    TTemporaryFolderOf(const TTemporaryFolderOf&) = delete;
    TTemporaryFolderOf& operator=(const TTemporaryFolderOf&) = delete;

private:
    std::optional<std::string> fSaved;
};

void WriteText(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

TEST(PortalReplies, AnAnswerForgedByAnotherPeerIsIgnoredAndDeletesNothing) {
    TTempFolder folder;
    const TTemporaryFolderOf temporary(folder.Path());
    // The forger names one of the user's pictures, where a real shot could lie.
    const TBitmap victim = RandomBitmap(6, 5, pf24bit, 1);
    SavePictureFile(victim, folder.File("holiday.png"), TPictureFormat::Png);
    const TBitmap shot = RandomBitmap(7, 3, pf24bit, 2);
    SavePictureFile(shot, folder.File("shot.png"), TPictureFormat::Png);

    std::unique_ptr<TForgingPeer> forger;
    TFakeScreenshotPortal portal([&](sd_bus_message* call, const std::string& path) {
        forger->Forge(sd_bus_message_get_sender(call), path, "org.freedesktop.portal.Request",
                      "Response", [&](sd_bus_message* signal) {
                          sd_bus_message_append(
                              signal, "ua{sv}", std::uint32_t{0}, 1, "uri", "s",
                              platform::FileUri(folder.File("holiday.png")).c_str());
                      });
    });
    forger = std::make_unique<TForgingPeer>(portal.Bus());
    portal.AnswerWith(platform::FileUri(folder.File("shot.png")));

    const TSessionBusOf bus(portal.Bus());
    platform::TDesktopPortal desktop;
    std::string problem;
    const std::optional<TBitmap> photo = platform::TakePortalScreenshot(desktop, problem);
    ASSERT_TRUE(photo.has_value()) << problem;
    EXPECT_TRUE(SameBitmap(shot, *photo)) << "the forged answer was taken";
    EXPECT_TRUE(fs::exists(folder.File("holiday.png")));
    EXPECT_FALSE(fs::exists(folder.File("shot.png")));
}

TEST(PortalReplies, RequestHandlesCannotBeNamedInAdvance) {
    TTempFolder folder;
    SavePictureFile(RandomBitmap(2, 2, pf24bit, 3), folder.File("shot.png"), TPictureFormat::Png);
    TFakeScreenshotPortal portal;
    portal.AnswerWith(platform::FileUri(folder.File("shot.png")));
    const TSessionBusOf bus(portal.Bus());
    // Two fresh connections of one process: a token made of what others can see (the process
    // number, a count) would come out the same for both.
    for (int i = 0; i < 2; ++i) {
        platform::TDesktopPortal desktop;
        std::string problem;
        EXPECT_TRUE(platform::TakePortalScreenshot(desktop, problem).has_value()) << problem;
    }
    const std::vector<std::string> tokens = portal.Tokens();
    ASSERT_EQ(tokens.size(), 2u);
    EXPECT_NE(tokens[0], tokens[1]);
}

TEST(PortalReplies, TheShotIsRemovedOnlyOnceLoadedAndOnlyFromTheTemporaryFolder) {
    TTempFolder folder;
    const TTemporaryFolderOf temporary(folder.Path());
    fs::create_directory(folder.File("pictures"));
    const TBitmap picture = RandomBitmap(5, 4, pf24bit, 4);
    SavePictureFile(picture, folder.File("pictures/target.png"), TPictureFormat::Png);
    enum class TMake {
        Picture,
        Text,
        LinkToPicture
    };
    struct TCase {
        const char* Name;
        const char* File;      // what the address names, in the temporary folder
        const char* UriSuffix; // appended to the file's address
        TMake Make;
        bool Loads;
        bool Removed;
    };
    const TCase cases[] = {
        {"a picture in the temporary folder", "shot.png", "", TMake::Picture, true, true},
        {"a file that is no picture", "notes.txt", "", TMake::Text, false, false},
        {"a picture in another folder", "pictures/kept.png", "", TMake::Picture, true, false},
        {"a link to a picture", "link.png", "", TMake::LinkToPicture, true, false},
        {"an address cut short by an escaped NUL", "victim.png", "%00.png", TMake::Picture, false,
         false},
    };
    TFakeScreenshotPortal portal;
    const TSessionBusOf bus(portal.Bus());
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string file = folder.File(c.File);
        switch (c.Make) {
        case TMake::Picture:
            SavePictureFile(picture, file, TPictureFormat::Png);
            break;
        case TMake::Text:
            WriteText(file, "not a picture");
            break;
        case TMake::LinkToPicture:
            fs::create_symlink(folder.File("pictures/target.png"), file);
            break;
        }
        portal.AnswerWith(platform::FileUri(file) + c.UriSuffix);
        platform::TDesktopPortal desktop;
        std::string problem;
        const std::optional<TBitmap> photo = platform::TakePortalScreenshot(desktop, problem);
        EXPECT_EQ(photo.has_value(), c.Loads) << problem;
        if (photo) {
            EXPECT_TRUE(SameBitmap(picture, *photo));
        }
        EXPECT_EQ(!fs::exists(fs::symlink_status(file)), c.Removed);
    }
    EXPECT_TRUE(fs::exists(folder.File("pictures/target.png")));
}

} // namespace
} // namespace qv::test
