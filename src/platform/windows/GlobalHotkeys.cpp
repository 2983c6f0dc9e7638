// Print Screen hotkeys on Windows: each identifier is a global atom made from its name, and
// RegisterHotKey posts WM_HOTKEY with that identifier. `nativeConnection` is the window that
// receives the keys (an HWND); without one they are posted to the GUI thread's own queue, where
// the toolkit's native event filter sees them just the same.
#include "platform/GlobalHotkeys.h"

#include "platform/windows/WinText.h"

#include <windows.h>

#include <set>
#include <string>

namespace qv::platform {

namespace {

UINT ModifiersOf(THotkeyModifier modifier) {
    switch (modifier) {
    case THotkeyModifier::Alt:
        return MOD_ALT;
    case THotkeyModifier::Control:
        return MOD_CONTROL;
    case THotkeyModifier::None:
        break;
    }
    return 0;
}

class TWin32Hotkeys final : public TGlobalHotkeys {
public:
    explicit TWin32Hotkeys(HWND window)
        : fWindow(window) {}
    ~TWin32Hotkeys() override {
        while (!fIds.empty()) {
            Unregister(*fIds.begin());
        }
    }
    TWin32Hotkeys(const TWin32Hotkeys&) = delete;
    TWin32Hotkeys& operator=(const TWin32Hotkeys&) = delete;

    std::uint16_t Register(std::string_view name, THotkeyModifier modifier) override {
        const ATOM atom = GlobalAddAtomW(win::Wide(name).c_str());
        if (atom == 0) {
            return 0;
        }
        // A key another program holds is simply never delivered; the atom is kept so that
        // Unregister gives it back as usual.
        if (RegisterHotKey(fWindow, atom, ModifiersOf(modifier), VK_SNAPSHOT) == FALSE) {
            fRefused.insert(atom);
        }
        fIds.insert(atom);
        return atom;
    }

    void Unregister(std::uint16_t id) override {
        if (fIds.erase(id) == 0) {
            return;
        }
        fRefused.erase(id);
        UnregisterHotKey(fWindow, id);
        GlobalDeleteAtom(id);
    }

    [[nodiscard]] bool Refused(std::uint16_t id) const override { return fRefused.contains(id); }

    [[nodiscard]] std::uint16_t Match(std::string_view eventType,
                                      const void* message) const override {
        if (message == nullptr ||
            (eventType != "windows_generic_MSG" && eventType != "windows_dispatcher_MSG")) {
            return 0;
        }
        const auto* msg = static_cast<const MSG*>(message);
        if (msg->message != WM_HOTKEY || msg->hwnd != fWindow) {
            return 0;
        }
        const auto id = static_cast<std::uint16_t>(msg->wParam);
        return fIds.contains(id) ? id : 0;
    }

private:
    HWND fWindow;
    std::set<std::uint16_t> fIds;
    std::set<std::uint16_t> fRefused;
};

} // namespace

std::unique_ptr<TGlobalHotkeys> CreateGlobalHotkeys(void* nativeConnection) {
    return std::make_unique<TWin32Hotkeys>(static_cast<HWND>(nativeConnection));
}

} // namespace qv::platform

namespace qv::platform {

std::unique_ptr<TGlobalHotkeys> CreatePortalHotkeys() {
    // Windows registers its hotkeys itself; there is no desktop portal.
    return nullptr;
}

} // namespace qv::platform
