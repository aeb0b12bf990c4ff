// A small fixed set of threads that works through the pieces of one job beside the
// thread that hands it over, which waits until every piece has ended. The data view
// collects the samples of its traces this way, one trace per piece: each trace reads
// its own files and filters its own samples in order, so traces can go side by side
// while a redraw stays complete when it returns.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class WorkerPool {
public:
    // A pool of `threads` threads besides the caller's (0: every piece runs on the
    // caller's thread). The threads start with the first job of more than one piece.
    explicit WorkerPool(int threads = DefaultThreads());
    // Stops and joins the threads.
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // Runs work(0) .. work(count - 1), each once and in any order, on the pool's threads
    // and the caller's, and returns when all have ended. A piece must touch nothing
    // another piece touches. An exception thrown by a piece is thrown again here once
    // every piece has ended (the first one, when several threw).
    void ForEach(int count, const std::function<void(int)>& work);

    // One thread per processor besides the caller's, at most seven.
    static int DefaultThreads();

private:
    // A pool thread's life: every job after `seen`, until the pool stops.
    void Serve(std::uint64_t seen);
    // Takes pieces until none is left.
    void RunPieces();
    // Runs one piece, keeping what it throws for the caller.
    void RunPiece(int i);

    const int m_threadCount;
    std::vector<std::thread> m_threads;
    std::mutex m_lock;
    std::condition_variable m_wake;  // a job was handed over, or the pool stops
    std::condition_variable m_done;  // the last pool thread left a job
    const std::function<void(int)>* m_work = nullptr;
    int m_count = 0;
    std::atomic<int> m_next{0};
    std::uint64_t m_job = 0;  // number of the job handed over last
    int m_busy = 0;           // pool threads that have not yet left the current job
    bool m_stop = false;
    std::exception_ptr m_error;
};
