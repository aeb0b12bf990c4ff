// The pool of threads that collects the traces' samples side by side: every piece of a
// job runs exactly once before the job returns, job after job, and a piece that throws
// reaches the caller without losing the other pieces.
#include <gtest/gtest.h>

#include "viewer/model/WorkerPool.h"

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

TEST(WorkerPool, EveryPieceRunsOnceAndHasEndedWhenTheJobReturns)
{
    for (int threads : {0, 1, 3, 7}) {
        WorkerPool pool(threads);
        for (int count : {0, 1, 2, 5, 40, 3, 200}) {
            std::vector<std::atomic<int>> runs(static_cast<size_t>(count));
            pool.ForEach(count, [&](int i) {
                // A little work, so that pieces overlap and finish out of order.
                volatile int sink = 0;
                for (int k = 0; k < (i % 7) * 1000; ++k)
                    sink = sink + k;
                runs[static_cast<size_t>(i)].fetch_add(1);
            });
            for (int i = 0; i < count; ++i)
                ASSERT_EQ(runs[static_cast<size_t>(i)].load(), 1) << threads << " threads, piece " << i << " of " << count;
        }
    }
}

TEST(WorkerPool, PiecesRunSideBySide)
{
    // Four pieces that each wait until all four have started can only end when they run
    // at the same time; a pool that ran them one after the other would never end.
    WorkerPool pool(3);
    std::atomic<int> started{0};
    std::atomic<bool> together{false};
    pool.ForEach(4, [&](int) {
        ++started;
        for (int spins = 0; spins < 2000 && started.load() < 4; ++spins)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (started.load() == 4)
            together = true;
    });
    EXPECT_TRUE(together.load());
}

TEST(WorkerPool, AThrowingPieceReachesTheCallerAfterTheOthersEnded)
{
    WorkerPool pool(2);
    std::atomic<int> ended{0};
    EXPECT_THROW(pool.ForEach(6,
                              [&](int i) {
                                  if (i == 2)
                                      throw std::runtime_error("piece 2");
                                  ++ended;
                              }),
                 std::runtime_error);
    EXPECT_EQ(ended.load(), 5);
    // The pool still works afterwards.
    std::atomic<int> again{0};
    pool.ForEach(4, [&](int) { ++again; });
    EXPECT_EQ(again.load(), 4);
}

} // namespace
