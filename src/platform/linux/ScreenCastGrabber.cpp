// The live view's grabber: the X server where there is one to read, a portal screen cast under
// Wayland. The cast's handshake may wait for the user's answer, so it runs on a thread of its
// own and the view says what it waits for meanwhile; a view that outlives nobody's interest
// (the window closed during the question) leaves the thread to finish and clean up alone.
#include "platform/UScreenshotFunc.h"
#include "platform/linux/PipeWireStream.h"
#include "platform/linux/PortalScreenCast.h"

#include <chrono>
#include <mutex>
#include <thread>
#include <unistd.h>

namespace qv::platform {

namespace {

// The magnifier refreshes 40 times a second.
constexpr int kFramesPerSecond = 40;
// A cast's first picture normally comes within a fraction of a second.
constexpr auto kFirstFrameDeadline = std::chrono::seconds(10);

/// What the handshake thread and the grabber share.
struct TCastStart {
    std::mutex Lock;
    bool Done = false;
    bool Abandoned = false;
    std::string Problem;
    std::optional<TScreenCast> Cast;
    std::unique_ptr<TDesktopPortal> Portal;
};

void RunHandshake(const std::shared_ptr<TCastStart>& start, const std::string& token) {
    auto portal = std::make_unique<TDesktopPortal>();
    std::string problem;
    std::optional<TScreenCast> cast = OpenScreenCast(*portal, token, problem);
    const std::lock_guard lock(start->Lock);
    if (start->Abandoned) {
        if (cast) {
            close(cast->PipeWireFd);
            CloseScreenCast(*portal, *cast);
        }
        return;
    }
    start->Done = true;
    start->Problem = problem;
    start->Cast = std::move(cast);
    start->Portal = std::move(portal);
}

class TScreenCastGrabber final : public TScreenGrabber {
public:
    explicit TScreenCastGrabber(TLiveViewPermission permission)
        : fPermission(std::move(permission))
        , fStart(std::make_shared<TCastStart>()) {
        const std::string token = fPermission.Load ? fPermission.Load() : std::string();
        std::thread(RunHandshake, fStart, token).detach();
    }

    ~TScreenCastGrabber() override {
        fStream.reset();
        const std::lock_guard lock(fStart->Lock);
        fStart->Abandoned = true;
        if (fStart->Cast && fStart->Portal) {
            CloseScreenCast(*fStart->Portal, *fStart->Cast);
        }
    }

    TScreenCastGrabber(const TScreenCastGrabber&) = delete;
    TScreenCastGrabber& operator=(const TScreenCastGrabber&) = delete;

    bool Grab(const TDesktopRect& rect, TBitmap& into) override {
        if (!Started()) {
            return false;
        }
        const TDesktopRect local{rect.Left - fArea.Left, rect.Top - fArea.Top, rect.Width,
                                 rect.Height};
        std::optional<TDesktopPoint> pointer;
        if (!fStream->CopyNewest(local, into, pointer)) {
            fProblem = fStream->Problem();
            if (fProblem.empty()) {
                // A cast that never sends a picture must not look like one still starting.
                fProblem = std::chrono::steady_clock::now() - fStreamStarted < kFirstFrameDeadline
                               ? kWaiting
                               : kNoPictures;
            }
            return false;
        }
        fProblem.clear();
        fPointer.reset();
        if (pointer) {
            fPointer = TDesktopPoint{pointer->X + fArea.Left, pointer->Y + fArea.Top};
        }
        return true;
    }

    TDesktopRect DesktopRect() override {
        if (Started()) {
            const TDesktopRect frame = fStream->FrameSize();
            if (frame.Width > 0) {
                return {fArea.Left, fArea.Top, frame.Width, frame.Height};
            }
        }
        return fArea;
    }

    [[nodiscard]] std::string Problem() const override { return fProblem; }
    [[nodiscard]] std::optional<TDesktopPoint> Pointer() const override { return fPointer; }

private:
    static constexpr const char* kWaiting =
        "Waiting for the desktop to share the screen with the magnifier...";
    static constexpr const char* kNoPictures =
        "The desktop's screen cast sends no pictures. Check that pipewire runs, then start the "
        "magnifier again.";

    /// Whether the stream runs; takes over the handshake's result once it is there.
    bool Started() {
        if (fStream) {
            return true;
        }
        std::optional<TScreenCast> cast;
        {
            const std::lock_guard lock(fStart->Lock);
            if (!fStart->Done) {
                fProblem = kWaiting;
                return false;
            }
            if (!fStart->Cast) {
                fProblem = fStart->Problem;
                return false;
            }
            cast = fStart->Cast;
            fStart->Cast->PipeWireFd = -1; // handed to the stream below
        }
        if (cast->PipeWireFd < 0) {
            return false;
        }
        fArea = cast->Area;
        if (!cast->RestoreToken.empty() && fPermission.Save) {
            fPermission.Save(cast->RestoreToken);
        }
        fStream = std::make_unique<TPipeWireStream>(cast->PipeWireFd, cast->Node, kFramesPerSecond);
        return true;
    }

    TLiveViewPermission fPermission;
    std::shared_ptr<TCastStart> fStart;
    std::unique_ptr<TPipeWireStream> fStream;
    std::chrono::steady_clock::time_point fStreamStarted;
    TDesktopRect fArea;
    std::string fProblem = kWaiting;
    std::optional<TDesktopPoint> fPointer;
};

} // namespace

std::unique_ptr<TScreenGrabber> CreateLiveViewGrabber(TLiveViewPermission permission) {
    if (WaylandSession()) {
        return std::make_unique<TScreenCastGrabber>(std::move(permission));
    }
    return CreateScreenGrabber(TGrabUse::LiveView);
}

} // namespace qv::platform
