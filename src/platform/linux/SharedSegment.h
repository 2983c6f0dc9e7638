// A System V shared-memory segment attached both here and in the X server (MIT-SHM), the one
// way both the screen grabber and the magnifier's view move pictures without a socket copy.
#pragma once

#include <cstddef>
#include <xcb/shm.h>
#include <xcb/xcb.h>

namespace qv::platform {

enum class TSegmentAttach {
    Attached,
    NoMemory,      ///< the segment could not be made or mapped here
    ServerRefused, ///< the server cannot attach it (another machine or user namespace)
};

/// Makes a segment of `bytes` and attaches it on both sides; the server may write into it
/// unless `serverReadOnly`. The segment is marked for removal at once, so it disappears when
/// both sides detach, even if this process is killed. On Attached, `segment` and `memory` hold
/// it; otherwise nothing is left attached.
TSegmentAttach AttachSharedSegment(xcb_connection_t* connection, std::size_t bytes,
                                   bool serverReadOnly, xcb_shm_seg_t& segment, void*& memory);

} // namespace qv::platform
