// The stream asks for 32-bit RGB frames in memory the process can map (no DMA buffers, which
// would need a GPU to read), plus cursor metadata. Each frame is copied whole while PipeWire's
// loop holds its lock; the GUI thread takes the same lock to read a block of it.
// The buffers' chunk and cursor fields lie in memory the desktop keeps writing: each is read
// once, then checked and used from that copy. The callbacks run in PipeWire's C code, so no
// exception may leave them.
#include "platform/linux/PipeWireStream.h"

#include "platform/linux/FrameCopy.h"

#include <algorithm>
#include <pipewire/pipewire.h>
#include <spa/buffer/meta.h>
#include <spa/param/video/format-utils.h>
#include <spa/pod/builder.h>
#include <unistd.h>
#include <vector>

namespace qv::platform {

namespace {

// Room for a 64 x 64 pointer picture behind the cursor metadata; larger pointers are allowed.
constexpr std::uint32_t CursorMetaSize(std::uint32_t side) {
    // Four bytes a pixel after the two headers: a side of 64 needs 16384 bytes for the picture,
    // and the largest side used here, 512, needs 1048576, well within the signed integer BuildMeta
    // writes.
    return static_cast<std::uint32_t>(sizeof(spa_meta_cursor) + sizeof(spa_meta_bitmap)) +
           side * side * 4;
}

void BuildFormat(spa_pod_builder& b, int maxFramesPerSecond) {
    spa_pod_frame object{};
    spa_pod_frame choice{};
    spa_pod_builder_push_object(&b, &object, SPA_TYPE_OBJECT_Format, SPA_PARAM_EnumFormat);
    spa_pod_builder_prop(&b, SPA_FORMAT_mediaType, 0);
    spa_pod_builder_id(&b, SPA_MEDIA_TYPE_video);
    spa_pod_builder_prop(&b, SPA_FORMAT_mediaSubtype, 0);
    spa_pod_builder_id(&b, SPA_MEDIA_SUBTYPE_raw);
    spa_pod_builder_prop(&b, SPA_FORMAT_VIDEO_format, 0);
    // In an enumeration choice the first value is the preferred one and the alternatives follow,
    // so BGRx stands twice: as the default and as a permitted value.
    spa_pod_builder_push_choice(&b, &choice, SPA_CHOICE_Enum, 0);
    for (const spa_video_format format :
         {SPA_VIDEO_FORMAT_BGRx, SPA_VIDEO_FORMAT_BGRx, SPA_VIDEO_FORMAT_BGRA,
          SPA_VIDEO_FORMAT_RGBx, SPA_VIDEO_FORMAT_RGBA}) {
        spa_pod_builder_id(&b, format);
    }
    spa_pod_builder_pop(&b, &choice);
    spa_pod_builder_prop(&b, SPA_FORMAT_VIDEO_size, 0);
    spa_pod_builder_push_choice(&b, &choice, SPA_CHOICE_Range, 0);
    spa_pod_builder_rectangle(&b, 1280, 720);
    spa_pod_builder_rectangle(&b, 1, 1);
    spa_pod_builder_rectangle(&b, 16384, 16384);
    spa_pod_builder_pop(&b, &choice);
    spa_pod_builder_prop(&b, SPA_FORMAT_VIDEO_framerate, 0);
    spa_pod_builder_push_choice(&b, &choice, SPA_CHOICE_Range, 0);
    spa_pod_builder_fraction(&b, 0, 1);
    spa_pod_builder_fraction(&b, 0, 1);
    spa_pod_builder_fraction(&b, 1000, 1);
    spa_pod_builder_pop(&b, &choice);
    // The view refreshes at a fixed rate: frames beyond it would be copied for nothing.
    const auto most = static_cast<std::uint32_t>(maxFramesPerSecond);
    spa_pod_builder_prop(&b, SPA_FORMAT_VIDEO_maxFramerate, 0);
    // A range lists its default, then its least and greatest value: with 30 for maxFramesPerSecond
    // that is 30/1, 1/1 and 30/1. The value must be at least 1, or the upper bound would fall
    // below the lower one.
    spa_pod_builder_push_choice(&b, &choice, SPA_CHOICE_Range, 0);
    spa_pod_builder_fraction(&b, most, 1);
    spa_pod_builder_fraction(&b, 1, 1);
    spa_pod_builder_fraction(&b, most, 1);
    spa_pod_builder_pop(&b, &choice);
    spa_pod_builder_pop(&b, &object);
}

void BuildBuffers(spa_pod_builder& b) {
    spa_pod_frame object{};
    spa_pod_frame choice{};
    spa_pod_builder_push_object(&b, &object, SPA_TYPE_OBJECT_ParamBuffers, SPA_PARAM_Buffers);
    spa_pod_builder_prop(&b, SPA_PARAM_BUFFERS_dataType, 0);
    // The flags are a bit mask of memory types: plain memory, or a file descriptor that PipeWire
    // maps because the stream is connected with PW_STREAM_FLAG_MAP_BUFFERS.
    spa_pod_builder_push_choice(&b, &choice, SPA_CHOICE_Flags, 0);
    spa_pod_builder_int(&b, (1 << SPA_DATA_MemPtr) | (1 << SPA_DATA_MemFd));
    spa_pod_builder_pop(&b, &choice);
    spa_pod_builder_pop(&b, &object);
}

// Asks for one kind of metadata on the buffers. The size is the preferred one, and the other side
// may settle on another between least and most; equal values, as for the header, fix it.
void BuildMeta(spa_pod_builder& b, std::uint32_t type, std::uint32_t size, std::uint32_t least,
               std::uint32_t most) {
    spa_pod_frame object{};
    spa_pod_frame choice{};
    spa_pod_builder_push_object(&b, &object, SPA_TYPE_OBJECT_ParamMeta, SPA_PARAM_Meta);
    spa_pod_builder_prop(&b, SPA_PARAM_META_type, 0);
    spa_pod_builder_id(&b, type);
    spa_pod_builder_prop(&b, SPA_PARAM_META_size, 0);
    spa_pod_builder_push_choice(&b, &choice, SPA_CHOICE_Range, 0);
    spa_pod_builder_int(&b, static_cast<std::int32_t>(size));
    spa_pod_builder_int(&b, static_cast<std::int32_t>(least));
    spa_pod_builder_int(&b, static_cast<std::int32_t>(most));
    spa_pod_builder_pop(&b, &choice);
    spa_pod_builder_pop(&b, &object);
}

/// Runs the body of a PipeWire callback: a failure becomes the stream's problem (the first one
/// stays) instead of an exception in C code.
template <typename F>
void NoThrow(std::string& problem, F&& work) noexcept {
    const char* what = nullptr;
    try {
        work();
        return;
    } catch (const std::exception& error) {
        what = error.what();
    } catch (...) {
        what = "unknown error";
    }
    try {
        if (problem.empty()) {
            problem = std::string("The screen cast failed: ") + what + ".";
        }
    } catch (...) { // no memory even for the message: the view says nothing new
    }
}

/// Builds pods one after another in `storage` and lists them.
class TParams {
public:
    TParams() { spa_pod_builder_init(&fBuilder, fStorage, sizeof fStorage); }
    template <typename F>
    void Add(F&& build) {
        const std::uint32_t offset = fBuilder.state.offset;
        build(fBuilder);
        fOffsets.push_back(offset);
    }
    // The pointers lead into fStorage, so they hold just as long as this object lives. Both users
    // pass them on before their TParams goes out of scope.
    std::vector<const spa_pod*> List() {
        std::vector<const spa_pod*> pods;
        for (const std::uint32_t offset : fOffsets) {
            pods.push_back(static_cast<const spa_pod*>(spa_pod_builder_deref(&fBuilder, offset)));
        }
        return pods;
    }

private:
    // Must hold all pods of one list together, since the builder is given no way to grow. fBuilder
    // points into this array, so a copied TParams would still refer to the original's storage.
    std::uint8_t fStorage[1024] = {};
    spa_pod_builder fBuilder{};
    std::vector<std::uint32_t> fOffsets;
};

} // namespace

// PipeWire gets the address of this object for its callbacks, and links the two hooks into its own
// lists. It therefore lives on the heap and must stay in place until the destructor has taken down
// the stream and the core.
struct TPipeWireStream::TState {
    pw_thread_loop* Loop = nullptr;
    pw_context* Context = nullptr;
    pw_core* Core = nullptr;
    pw_stream* Stream = nullptr;
    spa_hook CoreListener{};
    spa_hook StreamListener{};
    // Written on PipeWire's thread, read on the GUI thread; both under the loop's lock.
    spa_video_info_raw Format{};
    std::vector<std::uint8_t> Frame; // rows of Format.size.width 32-bit pixels, no padding
    // The size of the picture in Frame, set after a successful copy. It can differ from
    // Format.size between a format change and the next frame. Zero means no frame has come yet.
    int Width = 0;
    int Height = 0;
    bool Swapped = false; // RGB order instead of BGR
    std::optional<TDesktopPoint> Pointer;
    std::string Problem;

    static void OnParamChanged(void* data, std::uint32_t id, const spa_pod* param) noexcept;
    static void OnProcess(void* data) noexcept;
    static void OnStateChanged(void* data, pw_stream_state old, pw_stream_state state,
                               const char* error) noexcept;
    static void OnCoreError(void* data, std::uint32_t id, int seq, int res,
                            const char* message) noexcept;
    void ChangeFormat(const spa_pod& param);
    void TakeCursor(spa_buffer& buffer);
    void TakeFrame(const spa_data& data);
};

void TPipeWireStream::TState::OnParamChanged(void* data, std::uint32_t id,
                                             const spa_pod* param) noexcept {
    auto& self = *static_cast<TState*>(data);
    // A null param means the format was withdrawn; the last frame then stays available to
    // CopyNewest.
    if (param != nullptr && id == SPA_PARAM_Format) {
        NoThrow(self.Problem, [&self, param] { self.ChangeFormat(*param); });
    }
}

void TPipeWireStream::TState::ChangeFormat(const spa_pod& param) {
    std::uint32_t mediaType = 0;
    std::uint32_t mediaSubtype = 0;
    if (spa_format_parse(&param, &mediaType, &mediaSubtype) < 0 ||
        mediaType != SPA_MEDIA_TYPE_video || mediaSubtype != SPA_MEDIA_SUBTYPE_raw ||
        spa_format_video_raw_parse(&param, &Format) < 0) {
        return;
    }
    Swapped = Format.format == SPA_VIDEO_FORMAT_RGBx || Format.format == SPA_VIDEO_FORMAT_RGBA;
    TParams params;
    params.Add(BuildBuffers);
    params.Add([](spa_pod_builder& b) {
        BuildMeta(b, SPA_META_Header, sizeof(spa_meta_header), sizeof(spa_meta_header),
                  sizeof(spa_meta_header));
    });
    // Preferred room for a 64 x 64 pointer, with sizes from 1 x 1 to 512 x 512 accepted.
    // TakeCursor reads just the id and position, not the picture.
    params.Add([](spa_pod_builder& b) {
        BuildMeta(b, SPA_META_Cursor, CursorMetaSize(64), CursorMetaSize(1), CursorMetaSize(512));
    });
    std::vector<const spa_pod*> pods = params.List();
    pw_stream_update_params(Stream, pods.data(), static_cast<std::uint32_t>(pods.size()));
}

void TPipeWireStream::TState::TakeCursor(spa_buffer& buffer) {
    // volatile makes the compiler carry out each read below once, as written, instead of fetching
    // a field again later.
    const auto* shared = static_cast<const volatile spa_meta_cursor*>(
        spa_buffer_find_meta_data(&buffer, SPA_META_Cursor, sizeof(spa_meta_cursor)));
    if (shared == nullptr) {
        return; // this buffer says nothing about the pointer
    }
    const std::uint32_t id = shared->id;
    const std::int32_t x = shared->position.x;
    const std::int32_t y = shared->position.y;
    // An invalid cursor (id 0): the last position is no longer known to be right.
    if (id == 0) {
        Pointer.reset();
    } else {
        Pointer = TDesktopPoint{x, y};
    }
}

void TPipeWireStream::TState::TakeFrame(const spa_data& data) {
    if (data.chunk == nullptr) {
        return;
    }
    const volatile spa_chunk& shared = *data.chunk;
    TChunkFields chunk;
    chunk.Offset = shared.offset;
    chunk.Size = shared.size;
    chunk.Stride = shared.stride;
    chunk.Flags = shared.flags;
    if (CopyFrame(static_cast<const std::uint8_t*>(data.data), data.maxsize, chunk,
                  Format.size.width, Format.size.height, Frame)) {
        Width = static_cast<int>(Format.size.width);
        Height = static_cast<int>(Format.size.height);
    }
}

void TPipeWireStream::TState::OnProcess(void* data) noexcept {
    auto& self = *static_cast<TState*>(data);
    // Only the newest waiting buffer matters; older ones go straight back.
    pw_buffer* newest = nullptr;
    // With A, B and C waiting, A and B are handed back as their successors come, and C is left in
    // newest.
    while (pw_buffer* buffer = pw_stream_dequeue_buffer(self.Stream)) {
        if (newest != nullptr) {
            pw_stream_queue_buffer(self.Stream, newest);
        }
        newest = buffer;
    }
    if (newest == nullptr) {
        return;
    }
    NoThrow(self.Problem, [&self, newest] {
        spa_buffer& buffer = *newest->buffer;
        // The pointer is taken first and apart from the picture, so its position is kept even when
        // the frame is not copied.
        self.TakeCursor(buffer);
        if (buffer.n_datas > 0) {
            self.TakeFrame(buffer.datas[0]);
        }
    });
    // Outside NoThrow's work, so the buffer goes back after a failure too; kept buffers would
    // leave the desktop with none to fill. The buffer must not be touched after this.
    pw_stream_queue_buffer(self.Stream, newest);
}

void TPipeWireStream::TState::OnStateChanged(void* data, pw_stream_state /*old*/,
                                             pw_stream_state state, const char* error) noexcept {
    auto& self = *static_cast<TState*>(data);
    NoThrow(self.Problem, [&self, state, error] {
        // An error replaces whatever message is there, while a plain disconnect gives way to an
        // earlier one, which tells more about the cause.
        if (state == PW_STREAM_STATE_ERROR) {
            self.Problem = std::string("The screen cast stopped: ") +
                           (error != nullptr ? error : "PipeWire reported an error") + ".";
        } else if (state == PW_STREAM_STATE_UNCONNECTED && self.Problem.empty()) {
            self.Problem = "The screen cast was ended by the desktop. Start the magnifier again.";
        }
    });
}

void TPipeWireStream::TState::OnCoreError(void* data, std::uint32_t id, int /*seq*/, int /*res*/,
                                          const char* message) noexcept {
    auto& self = *static_cast<TState*>(data);
    if (id == PW_ID_CORE) {
        NoThrow(self.Problem, [&self, message] {
            self.Problem = std::string("PipeWire closed the screen cast: ") +
                           (message != nullptr ? message : "unknown error") + ".";
        });
    }
}

// Takes over fd: pw_context_connect_fd closes it, also when it fails, and the paths that do not
// reach that call close it here. A failure met here does not throw but leaves a text for
// Problem().
TPipeWireStream::TPipeWireStream(int fd, std::uint32_t node, int maxFramesPerSecond)
    : fState(std::make_unique<TState>()) {
    // Static because PipeWire keeps a pointer to the table instead of copying it, so it has to
    // outlive the listener. The same holds for coreEvents.
    static const pw_stream_events streamEvents = [] {
        pw_stream_events events{};
        events.version = PW_VERSION_STREAM_EVENTS;
        events.state_changed = TState::OnStateChanged;
        events.param_changed = TState::OnParamChanged;
        events.process = TState::OnProcess;
        return events;
    }();
    static const pw_core_events coreEvents = [] {
        pw_core_events events{};
        events.version = PW_VERSION_CORE_EVENTS;
        events.error = TState::OnCoreError;
        return events;
    }();
    pw_init(nullptr, nullptr);
    TState& s = *fState;
    s.Loop = pw_thread_loop_new("peerglass-cast", nullptr);
    if (s.Loop == nullptr || pw_thread_loop_start(s.Loop) < 0) {
        close(fd);
        s.Problem = "PipeWire could not start its loop.";
        return;
    }
    // The loop's thread is already running, so its objects may be touched just under the lock.
    // Holding it to the end also keeps the callbacks out until the state is filled in.
    pw_thread_loop_lock(s.Loop);
    s.Context = pw_context_new(pw_thread_loop_get_loop(s.Loop), nullptr, 0);
    s.Core = s.Context != nullptr ? pw_context_connect_fd(s.Context, fd, nullptr, 0) : nullptr;
    if (s.Core == nullptr) {
        // With a context, the connect call has already dealt with the descriptor, and a second
        // close could hit an unrelated file opened since.
        if (s.Context == nullptr) {
            close(fd);
        }
        s.Problem = "The magnifier could not connect to PipeWire for the screen cast.";
        pw_thread_loop_unlock(s.Loop);
        return;
    }
    // PipeWire's method macros are GNU statement expressions, which clang's pedantic mode reports.
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wgnu-statement-expression"
#endif
    pw_core_add_listener(s.Core, &s.CoreListener, &coreEvents, &s);
#if defined(__clang__)
#pragma clang diagnostic pop
#endif
    s.Stream = pw_stream_new(s.Core, "peerglass",
                             pw_properties_new(PW_KEY_MEDIA_TYPE, "Video", PW_KEY_MEDIA_CATEGORY,
                                               "Capture", PW_KEY_MEDIA_ROLE, "Screen", nullptr));
    int r = -1;
    if (s.Stream != nullptr) {
        // The listener goes in before connecting, so that no event of the stream is missed.
        pw_stream_add_listener(s.Stream, &s.StreamListener, &streamEvents, &s);
        TParams params;
        params.Add(
            [maxFramesPerSecond](spa_pod_builder& b) { BuildFormat(b, maxFramesPerSecond); });
        std::vector<const spa_pod*> pods = params.List();
        // Without PW_STREAM_FLAG_RT_PROCESS the process callback runs on the loop's thread with
        // its lock held, which is what lets OnProcess write Frame while CopyNewest takes that lock
        // to read. MAP_BUFFERS gives TakeFrame a mapped address for descriptor memory.
        r = pw_stream_connect(
            s.Stream, PW_DIRECTION_INPUT, node,
            static_cast<pw_stream_flags>(PW_STREAM_FLAG_AUTOCONNECT | PW_STREAM_FLAG_MAP_BUFFERS),
            pods.data(), static_cast<std::uint32_t>(pods.size()));
    }
    if (r < 0) {
        s.Problem = "The magnifier could not open the screen cast's PipeWire stream.";
    }
    pw_thread_loop_unlock(s.Loop);
}

TPipeWireStream::~TPipeWireStream() {
    TState& s = *fState;
    if (s.Loop != nullptr) {
        // Stopping waits for the loop's thread to finish, so it has to be called without the lock;
        // afterwards the rest can be taken down unlocked. Then each object goes before the one it
        // was made from: stream, core, context, loop. Some are null if the constructor gave up
        // early.
        pw_thread_loop_stop(s.Loop);
    }
    if (s.Stream != nullptr) {
        pw_stream_destroy(s.Stream);
    }
    if (s.Core != nullptr) {
        pw_core_disconnect(s.Core);
    }
    if (s.Context != nullptr) {
        pw_context_destroy(s.Context);
    }
    if (s.Loop != nullptr) {
        pw_thread_loop_destroy(s.Loop);
    }
}

// Copies the part of the last frame that rect covers into a 24-bit bitmap and hands out the latest
// pointer position. Returns false, with into and pointer untouched, until a first frame has come.
bool TPipeWireStream::CopyNewest(const TDesktopRect& rect, TBitmap& into,
                                 std::optional<TDesktopPoint>& pointer) {
    TState& s = *fState;
    if (s.Loop == nullptr) {
        return false;
    }
    pw_thread_loop_lock(s.Loop);
    const bool ready = s.Width > 0;
    if (ready) {
        const int width = std::max(rect.Width, 0);
        const int height = std::max(rect.Height, 0);
        if (into.Width() != width || into.Height() != height || into.PixelFormat() != pf24bit) {
            into = TBitmap(width, height, pf24bit);
        }
        const std::size_t frameRow = static_cast<std::size_t>(s.Width) * 4;
        // Byte places in a source pixel: blue, green, red in BGR order, with the outer two
        // exchanged in RGB order. Green is at 1 in both, and the target is written blue first.
        const int blue = s.Swapped ? 2 : 0;
        const int red = s.Swapped ? 0 : 2;
        for (int y = 0; y < height; ++y) {
            std::uint8_t* target = into.ScanLine(y);
            // Widened to 64 bits so that adding to a Top or Left near the integer limits cannot
            // overflow.
            const std::int64_t sourceY = std::int64_t{rect.Top} + y;
            for (int x = 0; x < width; ++x, target += 3) {
                const std::int64_t sourceX = std::int64_t{rect.Left} + x;
                // What lies outside the frame becomes black: with Left at -10, the first ten
                // columns are black and the eleventh shows column 0 of the frame.
                if (sourceY < 0 || sourceY >= s.Height || sourceX < 0 || sourceX >= s.Width) {
                    target[0] = target[1] = target[2] = 0;
                    continue;
                }
                const std::uint8_t* p =
                    s.Frame.data() + frameRow * std::size_t(sourceY) + std::size_t(sourceX) * 4;
                target[0] = p[blue];
                target[1] = p[1];
                target[2] = p[red];
            }
        }
        // Given in the coordinates the cursor metadata used, not relative to rect.
        pointer = s.Pointer;
    }
    pw_thread_loop_unlock(s.Loop);
    return ready;
}

TDesktopRect TPipeWireStream::FrameSize() const {
    TState& s = *fState;
    if (s.Loop == nullptr) {
        return {};
    }
    pw_thread_loop_lock(s.Loop);
    const TDesktopRect size{0, 0, s.Width, s.Height};
    pw_thread_loop_unlock(s.Loop);
    return size;
}

std::string TPipeWireStream::Problem() const {
    TState& s = *fState;
    // No loop means no callbacks, so the text the constructor left can be read without a lock.
    if (s.Loop == nullptr) {
        return s.Problem;
    }
    pw_thread_loop_lock(s.Loop);
    std::string problem = s.Problem;
    pw_thread_loop_unlock(s.Loop);
    return problem;
}

} // namespace qv::platform
