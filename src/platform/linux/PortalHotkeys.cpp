// Print Screen on Wayland through the desktop portal's GlobalShortcuts interface: a session is
// created, the three keys are bound as one set (the desktop may ask the user to confirm or pick
// other keys), and each press arrives as the session's Activated signal on our bus connection,
// which the toolkit watches through PressDescriptor.
#include "platform/GlobalHotkeys.h"
#include "platform/linux/DesktopPortal.h"

#include <systemd/sd-bus.h>

namespace qv::platform {

namespace {

// Binds hot keys through a portal session and hands their presses to a polling caller. Register
// only collects keys in fKeys; RegisteringDone then sends them as one set, so it has to come after
// the Register calls. Once bound, the caller waits on PressDescriptor and calls TakePresses, which
// runs the bus, and the bus in turn calls OnActivated to queue ids in fPresses. The requests and
// the signals share the one connection of fPortal, and a failing step leaves its explanation in
// fProblem.
constexpr const char* kShortcuts = "org.freedesktop.portal.GlobalShortcuts";
/// Binding may show the desktop's own dialog, which the user has to answer.
constexpr std::chrono::seconds kBindDeadline{60};
// Creating the session gets the shorter wait, 10 seconds against the 60 for binding.
constexpr std::chrono::seconds kSessionDeadline{10};

// The switch has no default: None leaves it by break and ends at the plain key after it, as would
// a value outside the enumerators.
const char* TriggerOf(THotkeyModifier modifier) {
    switch (modifier) {
    case THotkeyModifier::Alt:
        return "ALT+Print";
    case THotkeyModifier::Control:
        return "CTRL+Print";
    case THotkeyModifier::None:
        break;
    }
    return "Print";
}

const char* DescriptionOf(THotkeyModifier modifier) {
    switch (modifier) {
    case THotkeyModifier::Alt:
        return "Screenshot of the active window into the paint program";
    case THotkeyModifier::Control:
        return "Screenshot of the active window's client area into the paint program";
    case THotkeyModifier::None:
        break;
    }
    return "Screenshot of the desktop into the paint program";
}

class TPortalHotkeys final : public TGlobalHotkeys {
public:
    std::uint16_t Register(std::string_view name, THotkeyModifier modifier) override {
        // Ids count from 1, so the first key gets 1 and the third gets 3, and 0 stays free to mean
        // "no key" in Match. Entries are never erased from fKeys, which keeps the size growing and
        // an id from being handed out twice.
        const auto id = static_cast<std::uint16_t>(fKeys.size() + 1);
        fKeys.push_back({id, std::string(name), modifier, true});
        return id;
    }

    // Register just queues, so nothing can be refused at that point; a refusal by the desktop
    // shows in Problem() after RegisteringDone.
    bool Refused(std::uint16_t) const override { return false; }

    // The entry is only switched off: erasing it would shrink fKeys and let Register give out an
    // id already in use. OnActivated skips inactive keys, so no new press of this key is queued,
    // though one already in fPresses is still returned.
    void Unregister(std::uint16_t id) override {
        for (TKey& key : fKeys) {
            if (key.Id == id) {
                key.Active = false;
            }
        }
    }

    // Presses come through TakePresses and not as native events, so no event matches here.
    std::uint16_t Match(std::string_view, const void*) const override { return 0; }

    void RegisteringDone() override {
        // The order matters: Bind sends the fSession that CreateSession fills, and the || skips it
        // when there is no session. The failing step has already set fProblem.
        if (!CreateSession() || !Bind()) {
            fSession.clear();
            return;
        }
        // Presses arrive as signals of the session, which count only from the portal itself.
        if (!fPortal.Owner(fOwner).Ok() ||
            sd_bus_match_signal(fPortal.Bus(), &fActivated, fOwner.c_str(),
                                "/org/freedesktop/portal/desktop", kShortcuts, "Activated",
                                OnActivated, this) < 0) {
            fProblem = "Quorvane could not listen for the desktop's shortcuts.";
        }
    }

    int PressDescriptor() const override {
        return fPortal.Bus() != nullptr ? sd_bus_get_fd(fPortal.Bus()) : -1;
    }

    std::vector<std::uint16_t> TakePresses() override {
        // sd_bus_process handles about one message per call and returns a positive number while it
        // made progress; 0 (nothing left) or an error ends the loop. OnActivated runs inside these
        // calls, so fPresses is filled on the caller's thread and needs no lock.
        while (fPortal.Bus() != nullptr && sd_bus_process(fPortal.Bus(), nullptr) > 0) {
        }
        std::vector<std::uint16_t> presses;
        // The swap leaves fPresses empty, so each press is handed out once.
        presses.swap(fPresses);
        return presses;
    }

    std::string Problem() const override { return fProblem; }

    ~TPortalHotkeys() override {
        // The slot goes first, while the bus of fPortal still exists, so that no signal can reach
        // this object during the Close call below. Unref accepts the null of a match that was
        // never made.
        sd_bus_slot_unref(fActivated);
        if (!fSession.empty()) {
            fPortal.Call(fSession, "org.freedesktop.portal.Session", "Close", {});
        }
    }

    TPortalHotkeys() = default;
    TPortalHotkeys(const TPortalHotkeys&) = delete;
    TPortalHotkeys& operator=(const TPortalHotkeys&) = delete;

private:
    struct TKey {
        std::uint16_t Id;
        std::string Name;
        THotkeyModifier Modifier;
        bool Active;
    };

    bool CreateSession() {
        const TPortalAnswer answer = fPortal.Request(
            kShortcuts, "CreateSession", {},
            [](sd_bus_message* m) {
                return sd_bus_message_append(m, "{sv}", "session_handle_token", "s", "quorvane");
            },
            [this](sd_bus_message* m) { return ReadSessionResults(m, fSession); },
            kSessionDeadline);
        // A granted request without a session handle counts as a failure too. Explain then gets
        // the kind Granted and falls through to its general sentence.
        if (!answer.Ok() || fSession.empty()) {
            fProblem = Explain(answer);
            return false;
        }
        return true;
    }

    bool Bind() {
        const TPortalAnswer answer = fPortal.Request(
            kShortcuts, "BindShortcuts",
            [this](sd_bus_message* m) {
                int r = sd_bus_message_append(m, "o", fSession.c_str());
                r = r < 0 ? r : sd_bus_message_open_container(m, 'a', "(sa{sv})");
                // r carries the first error through the loop: after a failed append the remaining
                // keys add nothing, and the negative value makes the request builder fail. The 2
                // in the append is the number of dictionary entries that follow, description and
                // preferred_trigger, and must change with them.
                for (const TKey& key : fKeys) {
                    if (r >= 0) {
                        r = sd_bus_message_append(m, "(sa{sv})", key.Name.c_str(), 2, "description",
                                                  "s", DescriptionOf(key.Modifier),
                                                  "preferred_trigger", "s",
                                                  TriggerOf(key.Modifier));
                    }
                }
                r = r < 0 ? r : sd_bus_message_close_container(m);
                // No parent window: the main window is in the tray.
                return r < 0 ? r : sd_bus_message_append(m, "s", "");
            },
            {}, {}, kBindDeadline);
        if (!answer.Ok()) {
            fProblem = Explain(answer);
            return false;
        }
        return true;
    }

    static std::string Explain(const TPortalAnswer& answer) {
        using enum TPortalAnswer::TKind;
        switch (answer.Kind) {
        case Refused:
            return "The desktop did not let Quorvane have its Print Screen shortcuts. Bind "
                   "quorvane --capture desktop | window | client to keys in the desktop's "
                   "keyboard settings instead.";
        case TimedOut:
            return "The desktop portal did not answer the request for the Print Screen "
                   "shortcuts in time.";
        case NoPortal:
        case Failed:
        case Granted:
            break;
        }
        return "The desktop portal could not give Quorvane its Print Screen shortcuts (" +
               answer.Detail + ").";
    }

    static int OnActivated(sd_bus_message* message, void* data, sd_bus_error*) {
        auto& self = *static_cast<TPortalHotkeys*>(data);
        // A signal sent straight to us passes the bus's match: check its sender here too.
        if (!SentBy(message, self.fOwner)) {
            return 0;
        }
        const char* session = nullptr;
        const char* shortcut = nullptr;
        // Both strings point into the message and are used only during this callback. The session
        // is compared as well, because the match covers the interface's signal and not one
        // particular session.
        if (sd_bus_message_read(message, "os", &session, &shortcut) < 0 || session == nullptr ||
            shortcut == nullptr || self.fSession != session) {
            return 0;
        }
        for (const TKey& key : self.fKeys) {
            // The shortcut comes back under the name given to Register. There is no break, so two
            // active keys with the same name both queue their ids.
            if (key.Active && key.Name == shortcut) {
                self.fPresses.push_back(key.Id);
            }
        }
        return 0;
    }

    mutable TDesktopPortal fPortal;
    std::vector<TKey> fKeys;
    std::string fSession;
    std::string fOwner;
    std::string fProblem;
    // Owned by this object and released in the destructor; null until the match is made.
    sd_bus_slot* fActivated = nullptr;
    std::vector<std::uint16_t> fPresses;
};

} // namespace

// Returns null when the portal does not offer the interface (version 0), so the caller has to
// check. The probe's connection ends here; the returned object opens its own.
std::unique_ptr<TGlobalHotkeys> CreatePortalHotkeys() {
    TDesktopPortal probe;
    if (probe.InterfaceVersion(kShortcuts) == 0) {
        return nullptr;
    }
    return std::make_unique<TPortalHotkeys>();
}

} // namespace qv::platform
