/*
 * Plays both halves of a screen cast: a PipeWire video source that sends the picture 40 times a
 * second, and the portal answers that lead a client to it. The stream has to be up before the
 * portal, because the answer to Start hands out the stream's node number. Three threads meet in
 * TState: the test's, PipeWire's loop and the bus thread. The pointer and the row order cross
 * between them as atomics, the restore token and the start count under Lock; the picture and the
 * node number are set before the bus thread exists.
 */
#include "FakeScreenCast.h"

#include "FakePortalBus.h"
#include "platform/linux/DesktopPortal.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <pipewire/pipewire.h>
#include <spa/buffer/meta.h>
#include <spa/param/video/format-utils.h>
#include <spa/pod/builder.h>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/un.h>
#include <systemd/sd-bus.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace qv::test {

namespace {

// Room for the cursor's two headers and a 64 x 64 image of 4 bytes a pixel, 16384 bytes. OnProcess
// fills in the position but sends no image.
constexpr std::uint32_t kCursorMetaSize =
    static_cast<std::uint32_t>(sizeof(spa_meta_cursor) + sizeof(spa_meta_bitmap)) + 64 * 64 * 4;

/// A socket to the session's PipeWire, as the portal hands one out.
int ConnectPipeWire() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string path = std::string(runtime != nullptr ? runtime : "") + "/pipewire-0";
    // One byte less than the array is copied, so the zeroed last byte stays as the terminator.
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) < 0) {
        close(fd);
        return -1;
    }
    return fd;
}

} // namespace

// The stream's listener, the timer and the portal's callback hold raw pointers to this object, so
// it must stay at one address until they are gone; the owner's unique_ptr sees to that.
struct TFakeScreenCast::TState {
    // The portal.
    std::unique_ptr<TFakePortalBus> Portal;
    // Guards AskedToken and Starts, which the bus thread writes and the test reads.
    mutable std::mutex Lock;
    std::string AskedToken;
    int Starts = 0;
    // The stream.
    TBitmap Picture;
    // Written by the test's thread and read by OnProcess for each frame, hence atomic.
    std::atomic<int> PointerX = 0;
    std::atomic<int> PointerY = 0;
    std::atomic<bool> PointerHidden = false;
    std::atomic<bool> BottomUp = false;
    pw_thread_loop* Loop = nullptr;
    pw_context* Context = nullptr;
    pw_core* Core = nullptr;
    pw_stream* Stream = nullptr;
    spa_hook Listener{};
    spa_source* Timer = nullptr;
    // Stays invalid until the server has taken the stream; StartStream polls for the change.
    std::uint32_t Node = SPA_ID_INVALID;

    void StartStream();
    int Answer(sd_bus_message* call);
    void Respond(sd_bus_message* call, const std::string& handleToken,
                 const std::function<void(sd_bus_message*)>& results);
    static void OnProcess(void* data);
    static void OnParamChanged(void* data, std::uint32_t id, const spa_pod* param);
    static void OnTimer(void* data, std::uint64_t expirations);
};

// Once the format is settled, answers with the buffers and metadata the stream needs. A null param
// means the format was cleared, which needs no answer.
void TFakeScreenCast::TState::OnParamChanged(void* data, std::uint32_t id, const spa_pod* param) {
    auto& self = *static_cast<TState*>(data);
    if (param == nullptr || id != SPA_PARAM_Format) {
        return;
    }
    // BGRx takes 4 bytes a pixel: a picture 1280 pixels wide has a stride of 5120.
    const auto stride = static_cast<std::int32_t>(self.Picture.Width() * 4);
    std::uint8_t storage[512];
    spa_pod_builder b{};
    spa_pod_builder_init(&b, storage, sizeof storage);
    // The three objects are built one after another in the same storage. Their offsets are noted
    // while building and turned into pointers only when the last one is complete.
    std::vector<std::uint32_t> offsets;
    spa_pod_frame f{};
    offsets.push_back(b.state.offset);
    spa_pod_builder_push_object(&b, &f, SPA_TYPE_OBJECT_ParamBuffers, SPA_PARAM_Buffers);
    spa_pod_builder_prop(&b, SPA_PARAM_BUFFERS_buffers, 0);
    // Four buffers of one block each, and every block holds a whole frame: 5120 * 720 = 3686400
    // bytes for a 1280 x 720 picture.
    spa_pod_builder_int(&b, 4);
    spa_pod_builder_prop(&b, SPA_PARAM_BUFFERS_blocks, 0);
    spa_pod_builder_int(&b, 1);
    spa_pod_builder_prop(&b, SPA_PARAM_BUFFERS_size, 0);
    spa_pod_builder_int(&b, stride * self.Picture.Height());
    spa_pod_builder_prop(&b, SPA_PARAM_BUFFERS_stride, 0);
    spa_pod_builder_int(&b, stride);
    spa_pod_builder_pop(&b, &f);
    // Buffers carry only metadata that was negotiated through such objects; without the cursor
    // entry OnProcess would find no place for the pointer.
    for (const auto& [type, size] :
         {std::pair<std::uint32_t, std::uint32_t>{SPA_META_Header, sizeof(spa_meta_header)},
          std::pair<std::uint32_t, std::uint32_t>{SPA_META_Cursor, kCursorMetaSize}}) {
        offsets.push_back(b.state.offset);
        spa_pod_builder_push_object(&b, &f, SPA_TYPE_OBJECT_ParamMeta, SPA_PARAM_Meta);
        spa_pod_builder_prop(&b, SPA_PARAM_META_type, 0);
        spa_pod_builder_id(&b, type);
        spa_pod_builder_prop(&b, SPA_PARAM_META_size, 0);
        spa_pod_builder_int(&b, static_cast<std::int32_t>(size));
        spa_pod_builder_pop(&b, &f);
    }
    std::vector<const spa_pod*> pods;
    pods.reserve(offsets.size());
    for (const std::uint32_t offset : offsets) {
        pods.push_back(static_cast<const spa_pod*>(spa_pod_builder_deref(&b, offset)));
    }
    pw_stream_update_params(self.Stream, pods.data(), static_cast<std::uint32_t>(pods.size()));
}

// Fills one frame: the pointer into the cursor metadata, the picture into the pixel block.
void TFakeScreenCast::TState::OnProcess(void* data) {
    auto& self = *static_cast<TState*>(data);
    pw_buffer* buffer = pw_stream_dequeue_buffer(self.Stream);
    // No buffer is free while the consumer still holds them all; this frame is then left out and
    // the next timer tick tries again.
    if (buffer == nullptr) {
        return;
    }
    spa_buffer& b = *buffer->buffer;
    if (auto* cursor = static_cast<spa_meta_cursor*>(
            spa_buffer_find_meta_data(&b, SPA_META_Cursor, sizeof(spa_meta_cursor)))) {
        // A cursor id of 0 marks the metadata as invalid; any other id makes the position count.
        cursor->id = self.PointerHidden ? 0 : 1;
        cursor->flags = 0;
        cursor->position.x = self.PointerX;
        cursor->position.y = self.PointerY;
        cursor->hotspot.x = 0;
        cursor->hotspot.y = 0;
        // Offset 0 says that no cursor image comes with the position.
        cursor->bitmap_offset = 0;
    }
    spa_data& d = b.datas[0];
    const int width = self.Picture.Width();
    const int height = self.Picture.Height();
    const std::uint32_t stride = static_cast<std::uint32_t>(width) * 4;
    const bool bottomUp = self.BottomUp;
    // A block that is not mapped or too small gets no pixels, yet the buffer still goes back to
    // the stream below.
    if (d.data != nullptr && d.maxsize >= stride * std::uint32_t(height)) {
        for (int y = 0; y < height; ++y) {
            const std::uint8_t* source = self.Picture.ScanLine(y);
            // With 720 rows sent bottom-up, picture row 0 lands in slot 719 and row 719 in slot 0.
            const int slot = bottomUp ? height - 1 - y : y;
            auto* target = static_cast<std::uint8_t*>(d.data) + stride * std::uint32_t(slot);
            // Widens 3 bytes a pixel to 4, keeping the blue, green, red order; the fourth byte is
            // filler.
            for (int x = 0; x < width; ++x, source += 3, target += 4) {
                target[0] = source[0];
                target[1] = source[1];
                target[2] = source[2];
                target[3] = 0xFF;
            }
        }
        // Bottom-up: the top row is the last in memory, each next one a row before it.
        d.chunk->offset = bottomUp ? stride * std::uint32_t(height - 1) : 0;
        d.chunk->stride = static_cast<std::int32_t>(stride) * (bottomUp ? -1 : 1);
        d.chunk->size = stride * std::uint32_t(height);
    }
    // A dequeued buffer must be queued again, or the pool of four would run dry.
    pw_stream_queue_buffer(self.Stream, buffer);
}

void TFakeScreenCast::TState::OnTimer(void* data, std::uint64_t /*expirations*/) {
    auto& self = *static_cast<TState*>(data);
    // The stream drives its own graph, so a cycle, and with it OnProcess, starts only when
    // triggered here.
    pw_stream_trigger_process(self.Stream);
}

void TFakeScreenCast::TState::StartStream() {
    // Static because the listener keeps a pointer to the table for as long as the stream uses it.
    static const pw_stream_events events = [] {
        pw_stream_events e{};
        e.version = PW_VERSION_STREAM_EVENTS;
        e.param_changed = OnParamChanged;
        e.process = OnProcess;
        return e;
    }();
    pw_init(nullptr, nullptr);
    Loop = pw_thread_loop_new("fake-cast", nullptr);
    pw_thread_loop_start(Loop);
    // The loop's thread is already running, so the objects on it are created under its lock.
    pw_thread_loop_lock(Loop);
    Context = pw_context_new(pw_thread_loop_get_loop(Loop), nullptr, 0);
    Core = pw_context_connect(Context, nullptr, 0);
    if (Core == nullptr) {
        pw_thread_loop_unlock(Loop);
        throw std::runtime_error("cannot connect to PipeWire");
    }
    Stream = pw_stream_new(Core, "fake-monitor",
                           pw_properties_new(PW_KEY_MEDIA_CLASS, "Video/Source", nullptr));
    pw_stream_add_listener(Stream, &Listener, &events, this);
    std::uint8_t storage[512];
    spa_pod_builder b{};
    spa_pod_builder_init(&b, storage, sizeof storage);
    spa_pod_frame f{};
    spa_pod_builder_push_object(&b, &f, SPA_TYPE_OBJECT_Format, SPA_PARAM_EnumFormat);
    spa_pod_builder_prop(&b, SPA_FORMAT_mediaType, 0);
    spa_pod_builder_id(&b, SPA_MEDIA_TYPE_video);
    spa_pod_builder_prop(&b, SPA_FORMAT_mediaSubtype, 0);
    spa_pod_builder_id(&b, SPA_MEDIA_SUBTYPE_raw);
    spa_pod_builder_prop(&b, SPA_FORMAT_VIDEO_format, 0);
    spa_pod_builder_id(&b, SPA_VIDEO_FORMAT_BGRx);
    spa_pod_builder_prop(&b, SPA_FORMAT_VIDEO_size, 0);
    spa_pod_builder_rectangle(&b, static_cast<std::uint32_t>(Picture.Width()),
                              static_cast<std::uint32_t>(Picture.Height()));
    spa_pod_builder_prop(&b, SPA_FORMAT_VIDEO_framerate, 0);
    spa_pod_builder_fraction(&b, 40, 1);
    // The format holds plain values and no choices, so a consumer must take exactly this size and
    // pixel layout.
    const auto* format = static_cast<const spa_pod*>(spa_pod_builder_pop(&b, &f));
    pw_stream_connect(
        Stream, PW_DIRECTION_OUTPUT, PW_ID_ANY,
        static_cast<pw_stream_flags>(PW_STREAM_FLAG_DRIVER | PW_STREAM_FLAG_MAP_BUFFERS), &format,
        1);
    // 25 ms in nanoseconds, which matches the 40 frames a second in the format.
    timespec interval{0, 25'000'000};
    // PipeWire's loop macros are GNU statement expressions, which clang's pedantic mode reports.
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wgnu-statement-expression"
#endif
    Timer = pw_loop_add_timer(pw_thread_loop_get_loop(Loop), OnTimer, this);
    pw_loop_update_timer(pw_thread_loop_get_loop(Loop), Timer, &interval, &interval, false);
#if defined(__clang__)
#pragma clang diagnostic pop
#endif
    // The lock must be given up before waiting: the loop's thread needs it to handle the server's
    // replies, and one of them brings the node number.
    pw_thread_loop_unlock(Loop);
    // The node's number is known once the server has taken the stream.
    for (int i = 0; i < 200 && Node == SPA_ID_INVALID; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
        pw_thread_loop_lock(Loop);
        Node = pw_stream_get_node_id(Stream);
        pw_thread_loop_unlock(Loop);
    }
    if (Node == SPA_ID_INVALID) {
        throw std::runtime_error("the fake monitor's stream got no node");
    }
}

// Answers the way a portal request does: the call returns the request object's path at once, and
// the outcome follows as a Response signal from that object. The reply goes out first, so the
// caller knows the path before the signal comes.
void TFakeScreenCast::TState::Respond(sd_bus_message* call, const std::string& handleToken,
                                      const std::function<void(sd_bus_message*)>& results) {
    // Built from the caller's name and its own token, so a client can work out the same path and
    // subscribe before it calls.
    const std::string path = TFakePortalBus::RequestPath(call, handleToken);
    sd_bus_reply_method_return(call, "o", path.c_str());
    sd_bus_message* signal = nullptr;
    sd_bus_message_new_signal(Portal->Bus(), &signal, path.c_str(),
                              "org.freedesktop.portal.Request", "Response");
    // Response code 0 reports success.
    sd_bus_message_append(signal, "u", 0u);
    // The dictionary is opened even when there are no results, because the signal's signature
    // requires it.
    sd_bus_message_open_container(signal, 'a', "{sv}");
    if (results) {
        results(signal);
    }
    sd_bus_message_close_container(signal);
    sd_bus_send(Portal->Bus(), signal, nullptr);
    sd_bus_message_unref(signal);
}

// Runs on the bus thread. A positive result tells sd-bus that the call was handled; 0 at the end
// leaves an unknown call to sd-bus, which replies with an error.
int TFakeScreenCast::TState::Answer(sd_bus_message* call) {
    constexpr const char* kCast = "org.freedesktop.portal.ScreenCast";
    if (sd_bus_message_is_method_call(call, "org.freedesktop.DBus.Properties", "Get") > 0) {
        const char* interface = nullptr;
        const char* property = nullptr;
        sd_bus_message_read(call, "ss", &interface, &property);
        const std::uint32_t value = std::strcmp(property, "version") == 0 ? 4u : 7u;
        return sd_bus_reply_method_return(call, "v", "u", value);
    }
    // Every request's options: the handle token and what SelectSources asks for.
    const auto options = [this, call](std::string& handleToken, std::string& sessionToken) {
        platform::ReadDictionary(call, [&](const std::string& key, sd_bus_message* value) {
            if (key == "handle_token") {
                return platform::ReadStringVariant(value, handleToken);
            }
            if (key == "session_handle_token") {
                return platform::ReadStringVariant(value, sessionToken);
            }
            if (key == "restore_token") {
                std::string token;
                const int r = platform::ReadStringVariant(value, token);
                const std::lock_guard lock(Lock);
                AskedToken = token;
                return r;
            }
            return sd_bus_message_skip(value, "v");
        });
    };
    std::string handle;
    std::string session;
    const char* sessionPath = nullptr;
    if (sd_bus_message_is_method_call(call, kCast, "CreateSession") > 0) {
        options(handle, session);
        // The session token "s1" gives a path ending in session/x/s1; the caller's name is not
        // worked in.
        const std::string path = "/org/freedesktop/portal/desktop/session/x/" + session;
        Respond(call, handle, [&path](sd_bus_message* m) {
            sd_bus_message_append(m, "{sv}", "session_handle", "s", path.c_str());
        });
        return 1;
    }
    if (sd_bus_message_is_method_call(call, kCast, "SelectSources") > 0) {
        {
            // Forget the previous token first, so that a SelectSources without one reads as "".
            // The lock ends with this block because options() takes it again, and a std::mutex
            // locked twice by one thread would deadlock.
            const std::lock_guard lock(Lock);
            AskedToken.clear();
        }
        sd_bus_message_read(call, "o", &sessionPath);
        options(handle, session);
        Respond(call, handle, {});
        return 1;
    }
    if (sd_bus_message_is_method_call(call, kCast, "Start") > 0) {
        const char* parent = nullptr;
        sd_bus_message_read(call, "os", &sessionPath, &parent);
        options(handle, session);
        int starts = 0;
        {
            const std::lock_guard lock(Lock);
            // The count is copied under the lock and used for the token outside it: the first
            // Start hands out "token-1", the second "token-2".
            starts = ++Starts;
        }
        const std::string token = "token-" + std::to_string(starts);
        Respond(call, handle, [this, &token](sd_bus_message* m) {
            // The streams value is a variant inside a dictionary entry, so both are opened by hand
            // and closed from the inside out.
            sd_bus_message_open_container(m, 'e', "sv");
            sd_bus_message_append(m, "s", "streams");
            sd_bus_message_open_container(m, 'v', "a(ua{sv})");
            // The numbers before the values are counts: 1 stream, then 2 properties for it.
            sd_bus_message_append(m, "a(ua{sv})", 1, Node, 2, "position", "(ii)", 0, 0, "size",
                                  "(ii)", Picture.Width(), Picture.Height());
            sd_bus_message_close_container(m);
            sd_bus_message_close_container(m);
            sd_bus_message_append(m, "{sv}", "restore_token", "s", token.c_str());
        });
        return 1;
    }
    if (sd_bus_message_is_method_call(call, kCast, "OpenPipeWireRemote") > 0) {
        const int fd = ConnectPipeWire();
        const int r = sd_bus_reply_method_return(call, "h", fd);
        // The message holds its own duplicate of the descriptor, so this one is closed here.
        close(fd);
        return r;
    }
    if (sd_bus_message_is_method_call(call, "org.freedesktop.portal.Session", "Close") > 0) {
        // Closing a session only gets an empty reply; the stream runs on until the fake itself is
        // destroyed.
        return sd_bus_reply_method_return(call, "");
    }
    return 0;
}

TFakeScreenCast::TFakeScreenCast(const TBitmap& picture)
    : fState(std::make_unique<TState>()) {
    // StartStream takes the size of the format from the picture, so the picture is set first.
    fState->Picture = picture;
    fState->StartStream();
    fState->Portal = std::make_unique<TFakePortalBus>(
        [state = fState.get()](sd_bus_message* call) { return state->Answer(call); });
}

TFakeScreenCast::~TFakeScreenCast() {
    TState& s = *fState;
    // Ends the bus thread first, so that no call is being answered while the stream is taken down.
    s.Portal.reset();
    if (s.Loop != nullptr) {
        // With the loop's thread stopped no callback can run, so the objects go without the lock,
        // in reverse order of creation.
        pw_thread_loop_stop(s.Loop);
        if (s.Stream != nullptr) {
            pw_stream_destroy(s.Stream);
        }
        if (s.Core != nullptr) {
            pw_core_disconnect(s.Core);
        }
        if (s.Context != nullptr) {
            pw_context_destroy(s.Context);
        }
        pw_thread_loop_destroy(s.Loop);
    }
}

std::string TFakeScreenCast::Address() const {
    return fState->Portal->Address();
}

void TFakeScreenCast::MovePointer(int x, int y) {
    fState->PointerX = x;
    fState->PointerY = y;
}

void TFakeScreenCast::HidePointer(bool hidden) {
    fState->PointerHidden = hidden;
}

void TFakeScreenCast::SendBottomUp(bool bottomUp) {
    fState->BottomUp = bottomUp;
}

std::string TFakeScreenCast::RestoreTokenAsked() const {
    const std::lock_guard lock(fState->Lock);
    return fState->AskedToken;
}

int TFakeScreenCast::Starts() const {
    const std::lock_guard lock(fState->Lock);
    return fState->Starts;
}

} // namespace qv::test
