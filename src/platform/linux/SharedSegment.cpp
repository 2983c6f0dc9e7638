/*
 * Creates a private segment, maps it here, then has the X server attach it and waits for the
 * answer. A failure at any step undoes the earlier ones, and the output arguments are written only
 * on success.
 */
#include "platform/linux/SharedSegment.h"

#include <cstdint>
#include <cstdlib>
#include <sys/ipc.h>
#include <sys/shm.h>

namespace qv::platform {

TSegmentAttach AttachSharedSegment(xcb_connection_t* connection, std::size_t bytes,
                                   bool serverReadOnly, xcb_shm_seg_t& segment, void*& memory) {
    const int id = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (id < 0) {
        return TSegmentAttach::NoMemory;
    }
    void* attached = shmat(id, nullptr, 0);
    if (reinterpret_cast<std::intptr_t>(attached) == -1) { // shmat's failure value
        shmctl(id, IPC_RMID, nullptr);
        return TSegmentAttach::NoMemory;
    }
    const xcb_shm_seg_t created = xcb_generate_id(connection);
    // The check blocks until the server has answered, so the segment is marked for removal only
    // after the server's attempt to attach.
    xcb_generic_error_t* error = xcb_request_check(
        connection, xcb_shm_attach_checked(connection, created, static_cast<std::uint32_t>(id),
                                           serverReadOnly ? 1 : 0));
    shmctl(id, IPC_RMID, nullptr);
    if (error != nullptr) {
        std::free(error);
        shmdt(attached);
        return TSegmentAttach::ServerRefused;
    }
    segment = created;
    memory = attached;
    return TSegmentAttach::Attached;
}

} // namespace qv::platform
