#include "core/base/RowBands.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace qv {

namespace {

thread_local bool insideBand = false;

/// One call's bands; shared by the threads that take part.
struct TBandJob {
    const std::function<void(int, int)>* Work = nullptr;
    int Rows = 0;
    int BandRows = 1;
    int Bands = 0;
    std::atomic<int> Next{0};
    std::atomic<int> RowsDone{0};
    std::atomic<bool> Stop{false};
    std::mutex ErrorMutex;
    std::exception_ptr Error;
    /// Called on a helper thread after each band it finished.
    std::function<void()> HelperBandDone;

    // Takes bands until none is left or the job stops; false when a band failed.
    void RunBands(const std::function<void(int)>* afterBand) {
        while (!Stop.load(std::memory_order_relaxed)) {
            const int band = Next.fetch_add(1, std::memory_order_relaxed);
            if (band >= Bands) {
                return;
            }
            const int first = band * BandRows;
            const int last = std::min(Rows, first + BandRows);
            try {
                (*Work)(first, last);
                const int done =
                    RowsDone.fetch_add(last - first, std::memory_order_acq_rel) + (last - first);
                if (afterBand != nullptr && *afterBand) {
                    (*afterBand)(done);
                } else if (HelperBandDone) {
                    HelperBandDone();
                }
            } catch (...) {
                Fail(std::current_exception());
                return;
            }
        }
    }

    void Fail(std::exception_ptr error) {
        const std::lock_guard lock(ErrorMutex);
        if (!Error) {
            Error = std::move(error);
        }
        Stop.store(true, std::memory_order_relaxed);
    }
};

/// Threads that sleep until a job comes; one job at a time.
class TBandPool {
public:
    static TBandPool& Shared() {
        // Never destroyed: worker threads may still be parked when static objects go away.
        static TBandPool* pool = new TBandPool;
        return *pool;
    }

    void SetThreads(int count) {
        const std::lock_guard run(fRunMutex);
        fWanted = count;
    }

    [[nodiscard]] int Threads() const noexcept {
        const int wanted = fWanted;
        if (wanted > 0) {
            return wanted;
        }
        return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
    }

    void Run(TBandJob& job, const std::function<void(int)>* afterBand) {
        const std::unique_lock run(fRunMutex, std::try_to_lock);
        const int helpers = std::min(Threads(), job.Bands) - 1;
        if (!run.owns_lock() || helpers <= 0) {
            // Another thread's job is running (or one thread suffices): work alone.
            job.RunBands(afterBand);
            return;
        }
        StartWorkers(helpers);
        job.HelperBandDone = [this] {
            const std::lock_guard lock(fMutex);
            fDone.notify_all();
        };
        {
            const std::lock_guard lock(fMutex);
            fJob = &job;
            fHelpersWanted = helpers;
            fHelpersBusy = 0;
            ++fGeneration;
        }
        fWake.notify_all();
        job.RunBands(afterBand);
        std::unique_lock lock(fMutex);
        // The job lives on the caller's stack: wait until no helper can touch it any more. Until
        // then the caller hears of the bands the helpers finish, so that a request to stop is
        // seen while they work, also when they took every band (then at least once before the
        // final report).
        int reported = 0;
        for (;;) {
            const bool finished = fHelpersWanted == 0 && fHelpersBusy == 0;
            const int done = job.RowsDone.load(std::memory_order_acquire);
            if (done > reported && afterBand != nullptr && *afterBand &&
                !job.Stop.load(std::memory_order_relaxed)) {
                reported = done;
                lock.unlock();
                try {
                    (*afterBand)(done);
                } catch (...) {
                    job.Fail(std::current_exception());
                }
                lock.lock();
                continue;
            }
            if (finished) {
                break;
            }
            fDone.wait(lock);
        }
        fJob = nullptr;
    }

private:
    void StartWorkers(int count) {
        while (static_cast<int>(fWorkers.size()) < count) {
            fWorkers.emplace_back([this] { WorkerLoop(); });
            fWorkers.back().detach();
        }
    }

    void WorkerLoop() {
        insideBand = true;
        std::uint64_t seen = 0;
        std::unique_lock lock(fMutex);
        for (;;) {
            fWake.wait(lock, [&] { return fGeneration != seen && fHelpersWanted > 0; });
            seen = fGeneration;
            --fHelpersWanted;
            ++fHelpersBusy;
            TBandJob* job = fJob;
            lock.unlock();
            job->RunBands(nullptr);
            lock.lock();
            --fHelpersBusy;
            if (fHelpersBusy == 0 && fHelpersWanted == 0) {
                fDone.notify_all();
            }
        }
    }

    std::mutex fRunMutex;
    std::atomic<int> fWanted{0};
    std::vector<std::thread> fWorkers;
    std::mutex fMutex;
    std::condition_variable fWake;
    std::condition_variable fDone;
    TBandJob* fJob = nullptr;
    int fHelpersWanted = 0;
    int fHelpersBusy = 0;
    std::uint64_t fGeneration = 0;
};

} // namespace

void ForEachRowBand(int rows, int bandRows, const std::function<void(int, int)>& work,
                    const std::function<void(int)>& afterBand) {
    if (rows <= 0) {
        return;
    }
    // The caller hears of every band it finished and, at the end, of all rows: however the
    // bands were shared out, a report that asks to stop is asked at least once.
    const std::function<void(int)> report = [&](int done) {
        if (afterBand) {
            afterBand(done);
        }
    };
    TBandJob job;
    job.Work = &work;
    job.Rows = rows;
    job.BandRows = std::max(1, bandRows);
    job.Bands = (rows + job.BandRows - 1) / job.BandRows;
    if (insideBand) {
        job.RunBands(&report);
    } else {
        insideBand = true;
        try {
            TBandPool::Shared().Run(job, &report);
        } catch (...) {
            insideBand = false;
            throw;
        }
        insideBand = false;
    }
    if (job.Error) {
        std::rethrow_exception(job.Error);
    }
    report(rows);
}

void SetBandThreads(int count) {
    TBandPool::Shared().SetThreads(std::max(0, count));
}

int BandThreads() noexcept {
    return TBandPool::Shared().Threads();
}

} // namespace qv
