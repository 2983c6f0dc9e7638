// System-wide hotkeys: the Print Screen combinations the main window takes while it sits in the
// notification area. The window system delivers them to the GUI toolkit's event stream; the
// toolkit hands each native event to Match, which says whether it is one of ours and which.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qv::platform {

enum class THotkeyModifier {
    None,
    Alt,
    Control,
};

/// Print Screen with a modifier, registered for the whole desktop. Not thread-safe; used on the
/// GUI thread only. Destruction gives every registered key back.
class TGlobalHotkeys {
public:
    virtual ~TGlobalHotkeys() = default;
    /// Registers Print Screen with `modifier` under the identifier named `name` and returns that
    /// identifier (non-zero). When another program holds the key, the registration fails
    /// silently: the key then simply never arrives.
    virtual std::uint16_t Register(std::string_view name, THotkeyModifier modifier) = 0;
    /// Whether the window system refused the key registered under `id` (another program holds
    /// it), so that it will never arrive.
    [[nodiscard]] virtual bool Refused(std::uint16_t id) const = 0;
    /// Gives the key registered under `id` back and frees the identifier; unknown ids are ignored.
    virtual void Unregister(std::uint16_t id) = 0;
    /// The identifier of the registered hotkey that the native event `message` of kind
    /// `eventType` (the toolkit's name for the event structure) presses, or 0 when the event is
    /// not one of ours.
    [[nodiscard]] virtual std::uint16_t Match(std::string_view eventType,
                                              const void* message) const = 0;

    /// Called once every key of tray mode is registered: where the keys are bound as one set
    /// (the desktop portal), this binds them.
    virtual void RegisteringDone() {}
    /// A descriptor that becomes readable when presses wait outside the toolkit's event stream
    /// (the portal's bus connection), -1 when every press comes through Match.
    [[nodiscard]] virtual int PressDescriptor() const { return -1; }
    /// The presses that arrived on PressDescriptor since the last call, as identifiers.
    virtual std::vector<std::uint16_t> TakePresses() { return {}; }
    /// Why the keys cannot work, as a message for the user ("" when they can or were refused by
    /// another program, which Refused tells).
    [[nodiscard]] virtual std::string Problem() const { return {}; }
};

/// Print Screen through the desktop portal's GlobalShortcuts interface, where the desktop
/// offers it (Wayland); nullptr where it does not.
std::unique_ptr<TGlobalHotkeys> CreatePortalHotkeys();

/// The hotkeys of this system's desktop. `nativeConnection` is the GUI toolkit's connection to
/// the window system (on X11 its xcb_connection_t), so the keys arrive in the toolkit's own event
/// stream. Returns nullptr when there is no such connection.
std::unique_ptr<TGlobalHotkeys> CreateGlobalHotkeys(void* nativeConnection);

} // namespace qv::platform
