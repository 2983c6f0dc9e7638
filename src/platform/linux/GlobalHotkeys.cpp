// Print Screen hotkeys on X11: passive key grabs on the root window, made on the GUI toolkit's own
// XCB connection so the presses arrive in its event stream. A grab matches the modifier state
// exactly, so every combination is grabbed four times: plain, with CapsLock, with NumLock and
// with both, and Match ignores those two locks.
#include "platform/GlobalHotkeys.h"

#include <cstdlib>
#include <vector>
#include <xcb/xcb.h>

namespace qv::platform {

namespace {

constexpr xcb_keysym_t KeysymPrint = 0xFF61;
constexpr xcb_keysym_t KeysymNumLock = 0xFF7F;

/// The keycodes that produce `keysym` in any column of the keyboard mapping.
std::vector<xcb_keycode_t> KeycodesOf(xcb_connection_t* connection, xcb_keysym_t keysym) {
    const xcb_setup_t* setup = xcb_get_setup(connection);
    const int count = setup->max_keycode - setup->min_keycode + 1;
    xcb_get_keyboard_mapping_reply_t* reply = xcb_get_keyboard_mapping_reply(
        connection,
        xcb_get_keyboard_mapping(connection, setup->min_keycode, static_cast<std::uint8_t>(count)),
        nullptr);
    std::vector<xcb_keycode_t> keycodes;
    if (reply == nullptr) {
        return keycodes;
    }
    const xcb_keysym_t* keysyms = xcb_get_keyboard_mapping_keysyms(reply);
    const int perKeycode = reply->keysyms_per_keycode;
    for (int code = 0; code < count; ++code) {
        for (int column = 0; column < perKeycode; ++column) {
            if (keysyms[code * perKeycode + column] == keysym) {
                keycodes.push_back(static_cast<xcb_keycode_t>(setup->min_keycode + code));
                break;
            }
        }
    }
    std::free(reply);
    return keycodes;
}

/// The modifier bit that NumLock sets (commonly Mod2), 0 when NumLock is not a modifier.
std::uint16_t NumLockMask(xcb_connection_t* connection) {
    const std::vector<xcb_keycode_t> numLock = KeycodesOf(connection, KeysymNumLock);
    xcb_get_modifier_mapping_reply_t* reply =
        xcb_get_modifier_mapping_reply(connection, xcb_get_modifier_mapping(connection), nullptr);
    if (reply == nullptr) {
        return 0;
    }
    std::uint16_t mask = 0;
    const xcb_keycode_t* codes = xcb_get_modifier_mapping_keycodes(reply);
    const int perModifier = reply->keycodes_per_modifier;
    for (int modifier = 0; modifier < 8 && mask == 0; ++modifier) {
        for (int i = 0; i < perModifier; ++i) {
            for (const xcb_keycode_t code : numLock) {
                if (code != 0 && codes[modifier * perModifier + i] == code) {
                    mask = static_cast<std::uint16_t>(1u << modifier);
                }
            }
        }
    }
    std::free(reply);
    return mask;
}

class TXcbHotkeys final : public TGlobalHotkeys {
public:
    explicit TXcbHotkeys(xcb_connection_t* connection)
        : fConnection(connection)
        , fPrintKeys(KeycodesOf(connection, KeysymPrint))
        , fNumLock(NumLockMask(connection)) {
        for (auto roots = xcb_setup_roots_iterator(xcb_get_setup(connection)); roots.rem != 0;
             xcb_screen_next(&roots)) {
            fRoots.push_back(roots.data->root);
        }
    }

    ~TXcbHotkeys() override {
        for (const TEntry& entry : fEntries) {
            Ungrab(entry);
        }
        xcb_flush(fConnection);
    }

    TXcbHotkeys(const TXcbHotkeys&) = delete;
    TXcbHotkeys& operator=(const TXcbHotkeys&) = delete;

    std::uint16_t Register(std::string_view, THotkeyModifier modifier) override {
        TEntry entry{NextId(), ModifierMask(modifier), {}, false};
        for (const std::uint16_t locks : LockVariants()) {
            for (const xcb_keycode_t key : fPrintKeys) {
                for (const xcb_window_t root : fRoots) {
                    Grab(entry, root, key, static_cast<std::uint16_t>(entry.Modifiers | locks));
                }
            }
        }
        xcb_flush(fConnection);
        fEntries.push_back(std::move(entry));
        return fEntries.back().Id;
    }

    bool Refused(std::uint16_t id) const override {
        for (const TEntry& entry : fEntries) {
            if (entry.Id == id) {
                return entry.Refused;
            }
        }
        return false;
    }

    void Unregister(std::uint16_t id) override {
        for (auto it = fEntries.begin(); it != fEntries.end(); ++it) {
            if (it->Id == id) {
                Ungrab(*it);
                xcb_flush(fConnection);
                fEntries.erase(it);
                return;
            }
        }
    }

    std::uint16_t Match(std::string_view eventType, const void* message) const override {
        if (eventType != "xcb_generic_event_t" || message == nullptr) {
            return 0;
        }
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7F) != XCB_KEY_PRESS) {
            return 0;
        }
        const auto* press = static_cast<const xcb_key_press_event_t*>(message);
        // Keyboard modifier bits only; the pointer buttons and the two locks do not count.
        const auto ignored = static_cast<std::uint16_t>(XCB_MOD_MASK_LOCK | fNumLock);
        const auto state = static_cast<std::uint16_t>(press->state & 0xFFu & ~ignored);
        for (const TEntry& entry : fEntries) {
            for (const TGrab& grab : entry.Grabs) {
                if (grab.Key == press->detail && grab.Root == press->event &&
                    entry.Modifiers == state) {
                    return entry.Id;
                }
            }
        }
        return 0;
    }

private:
    struct TGrab {
        xcb_window_t Root;
        xcb_keycode_t Key;
        std::uint16_t Modifiers;
    };
    struct TEntry {
        std::uint16_t Id = 0;
        std::uint16_t Modifiers = 0;
        std::vector<TGrab> Grabs;
        bool Refused = false; ///< a grab of the combination itself failed
    };

    static std::uint16_t ModifierMask(THotkeyModifier modifier) {
        switch (modifier) {
        case THotkeyModifier::Alt:
            return XCB_MOD_MASK_1;
        case THotkeyModifier::Control:
            return XCB_MOD_MASK_CONTROL;
        case THotkeyModifier::None:
            break;
        }
        return 0;
    }

    std::vector<std::uint16_t> LockVariants() const {
        std::vector<std::uint16_t> variants{0, XCB_MOD_MASK_LOCK};
        if (fNumLock != 0) {
            variants.push_back(fNumLock);
            variants.push_back(static_cast<std::uint16_t>(fNumLock | XCB_MOD_MASK_LOCK));
        }
        return variants;
    }

    std::uint16_t NextId() {
        // Identifiers stay unique and non-zero for the whole run.
        if (fNextId == 0) {
            fNextId = 1;
        }
        return fNextId++;
    }

    void Grab(TEntry& entry, xcb_window_t root, xcb_keycode_t key, std::uint16_t modifiers) {
        // Reported to the root window whatever has the focus (owner_events off), asynchronous so
        // the keyboard never freezes.
        xcb_generic_error_t* error = xcb_request_check(
            fConnection, xcb_grab_key_checked(fConnection, 0, root, modifiers, key,
                                              XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
        if (error != nullptr) {
            // Another client holds this combination: not ours. Only the lock variants may fail
            // without the user noticing (nobody presses Print Screen with CapsLock on purpose).
            std::free(error);
            if ((modifiers & ~entry.Modifiers) == 0) {
                entry.Refused = true;
            }
            return;
        }
        entry.Grabs.push_back({root, key, modifiers});
    }

    void Ungrab(const TEntry& entry) {
        for (const TGrab& grab : entry.Grabs) {
            xcb_ungrab_key(fConnection, grab.Key, grab.Root, grab.Modifiers);
        }
    }

    xcb_connection_t* fConnection;
    std::vector<xcb_keycode_t> fPrintKeys;
    std::uint16_t fNumLock;
    std::vector<xcb_window_t> fRoots;
    std::vector<TEntry> fEntries;
    std::uint16_t fNextId = 1;
};

} // namespace

std::unique_ptr<TGlobalHotkeys> CreateGlobalHotkeys(void* nativeConnection) {
    auto* connection = static_cast<xcb_connection_t*>(nativeConnection);
    if (connection == nullptr || xcb_connection_has_error(connection) != 0) {
        return nullptr;
    }
    return std::make_unique<TXcbHotkeys>(connection);
}

} // namespace qv::platform
