// Fuzzes the readers of the desktop portal's answers (the Screenshot, CreateSession and
// ScreenCast Start results) with results dictionaries of any shape, built as real bus messages:
// the keys they look for with values of the right and of the wrong type, nested dictionaries,
// variants in variants and stream lists with odd entries. The bus checks that a message is well
// formed; what it cannot check is the shape, which is what the readers must survive.
//
// Input: a dictionary is a count (byte % 6) of entries; an entry is a key byte (below 192 one of
// the keys the readers know, else a text) and a value; a value is a type byte (% 9: string,
// object path, u, i, (ii), nested dictionary, stream list, variant, boolean) and its content;
// a text is a length byte (% 32) and that many bytes (printable ASCII kept as it is); a stream
// list is a count (byte % 4) of node numbers (4 bytes, little-endian) with a dictionary each.
#include "platform/linux/DesktopPortal.h"
#include "platform/linux/FileUri.h"
#include "platform/linux/PortalScreenCast.h"
#include "platform/linux/PortalScreenshot.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <sys/socket.h>
#include <systemd/sd-bus.h>

namespace {

/// Reads the input front to back; past its end every byte is 0.
class TInput {
public:
    TInput(const std::uint8_t* data, std::size_t size)
        : fData(data)
        , fSize(size) {}
    std::uint8_t Byte() { return fNext < fSize ? fData[fNext++] : 0; }
    std::uint32_t Word() {
        std::uint32_t word = 0;
        for (int i = 0; i < 4; ++i) {
            word |= std::uint32_t{Byte()} << (8 * i);
        }
        return word;
    }
    std::string Text() {
        std::string text(Byte() % 32, ' ');
        for (char& c : text) {
            const std::uint8_t byte = Byte();
            c = static_cast<char>(byte >= 0x20 && byte < 0x7F ? byte : 0x20 + byte % 95);
        }
        return text;
    }

private:
    const std::uint8_t* fData;
    std::size_t fSize;
    std::size_t fNext = 0;
};

constexpr std::array<const char*, 6> kKeys = {"uri",           "session_handle", "streams",
                                              "restore_token", "position",       "size"};
constexpr int kDeepest = 4;

int AppendDictionary(sd_bus_message* m, TInput& in, int depth);

/// An object path made of the text's letters and digits.
std::string PathOf(const std::string& text) {
    std::string path = "/org/freedesktop/portal/desktop/session/";
    for (const char c : text) {
        path += (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ? c : '_';
    }
    return path + "x";
}

int AppendStreams(sd_bus_message* m, TInput& in, int depth) {
    int r = sd_bus_message_open_container(m, 'v', "a(ua{sv})");
    r = r < 0 ? r : sd_bus_message_open_container(m, 'a', "(ua{sv})");
    for (int count = in.Byte() % 4; r >= 0 && count > 0; --count) {
        r = sd_bus_message_open_container(m, 'r', "ua{sv}");
        r = r < 0 ? r : sd_bus_message_append(m, "u", in.Word());
        r = r < 0 ? r : AppendDictionary(m, in, depth + 1);
        r = r < 0 ? r : sd_bus_message_close_container(m);
    }
    r = r < 0 ? r : sd_bus_message_close_container(m);
    return r < 0 ? r : sd_bus_message_close_container(m);
}

/// Appends one value as a variant, its type chosen by the input.
int AppendVariant(sd_bus_message* m, TInput& in, int depth) {
    const int type = in.Byte() % 9;
    if (depth >= kDeepest && (type == 5 || type == 6 || type == 7)) {
        return sd_bus_message_append(m, "v", "u", in.Word());
    }
    int r = 0;
    switch (type) {
    case 0:
        return sd_bus_message_append(m, "v", "s", in.Text().c_str());
    case 1:
        return sd_bus_message_append(m, "v", "o", PathOf(in.Text()).c_str());
    case 2:
        return sd_bus_message_append(m, "v", "u", in.Word());
    case 3:
        return sd_bus_message_append(m, "v", "i", static_cast<std::int32_t>(in.Word()));
    case 4: {
        const auto first = static_cast<std::int32_t>(in.Word());
        const auto second = static_cast<std::int32_t>(in.Word());
        return sd_bus_message_append(m, "v", "(ii)", first, second);
    }
    case 5:
        r = sd_bus_message_open_container(m, 'v', "a{sv}");
        r = r < 0 ? r : AppendDictionary(m, in, depth + 1);
        return r < 0 ? r : sd_bus_message_close_container(m);
    case 6:
        return AppendStreams(m, in, depth);
    case 7:
        r = sd_bus_message_open_container(m, 'v', "v");
        r = r < 0 ? r : AppendVariant(m, in, depth + 1);
        return r < 0 ? r : sd_bus_message_close_container(m);
    default:
        return sd_bus_message_append(m, "v", "b", in.Byte() & 1);
    }
}

int AppendDictionary(sd_bus_message* m, TInput& in, int depth) {
    int r = sd_bus_message_open_container(m, 'a', "{sv}");
    for (int count = in.Byte() % 6; r >= 0 && count > 0; --count) {
        const std::uint8_t choice = in.Byte();
        const std::string key = choice < 192 ? kKeys[choice % kKeys.size()] : in.Text();
        r = sd_bus_message_open_container(m, 'e', "sv");
        r = r < 0 ? r : sd_bus_message_append(m, "s", key.c_str());
        r = r < 0 ? r : AppendVariant(m, in, depth);
        r = r < 0 ? r : sd_bus_message_close_container(m);
    }
    return r < 0 ? r : sd_bus_message_close_container(m);
}

/// A bus object to make messages with: one end of a socket pair, never used for sending.
sd_bus* MessageMaker() {
    static sd_bus* bus = [] {
        int ends[2];
        sd_bus* made = nullptr;
        if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0 ||
            sd_bus_new(&made) < 0 || sd_bus_set_fd(made, ends[0], ends[0]) < 0 ||
            sd_bus_start(made) < 0) {
            std::abort();
        }
        return made;
    }();
    return bus;
}

/// Runs `read` on the message from its start.
template <typename F>
void ReadFromStart(sd_bus_message* m, F&& read) {
    if (sd_bus_message_rewind(m, 1) < 0) {
        std::abort();
    }
    read();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    TInput in(data, size);
    sd_bus_message* m = nullptr;
    if (sd_bus_message_new_signal(MessageMaker(), &m, "/org/freedesktop/portal/desktop/request/x",
                                  "org.freedesktop.portal.Request", "Response") < 0) {
        std::abort();
    }
    if (AppendDictionary(m, in, 0) >= 0 && sd_bus_message_seal(m, 1, 0) >= 0) {
        std::string uri;
        ReadFromStart(m, [&] { qv::platform::ReadScreenshotResults(m, uri); });
        if (!uri.empty()) {
            qv::platform::LocalPathOfUri(uri);
        }
        std::string session;
        ReadFromStart(m, [&] { qv::platform::ReadSessionResults(m, session); });
        qv::platform::TScreenCast cast;
        bool found = false;
        ReadFromStart(m, [&] { qv::platform::ReadStartResults(m, cast, found); });
        if (!found && (cast.Node != 0 || cast.Area.Width != 0)) {
            std::abort(); // a stream taken without saying so
        }
    }
    sd_bus_message_unref(m);
    return 0;
}
