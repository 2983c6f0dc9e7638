// Row-band work on a small pool of threads kept for the whole process.
#pragma once

#include <functional>

namespace qv {

/// Runs `work(first, last)` for consecutive bands of at most `bandRows` rows covering
/// [0, rows): on the pool's threads and the calling one together. Bands must be independent of
/// each other (each writes only its own rows), so the result does not depend on the order.
/// `afterBand(rowsDone)` runs on the calling thread only, after each band that thread finished,
/// with the rows finished by all threads so far, and once more with `rows` at the end; it may
/// throw (a cancelled progress). An
/// exception from it or from any band starts no further band, waits for the running ones and is
/// rethrown on the calling thread. Called from inside a band, everything runs on that thread.
void ForEachRowBand(int rows, int bandRows, const std::function<void(int first, int last)>& work,
                    const std::function<void(int rowsDone)>& afterBand = {});

/// The threads band work uses, the calling one included: 0 (the default) means one per
/// processor, 1 keeps all work on the calling thread.
void SetBandThreads(int count);
[[nodiscard]] int BandThreads() noexcept;

} // namespace qv
