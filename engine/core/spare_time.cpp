/*
 * A process-wide first-in, first-out job queue behind one mutex: Post appends, and Run calls jobs
 * from the front.
 */
#include "engine/core/spare_time.h"

#include <chrono>
#include <deque>
#include <exception>
#include <mutex>

#include "engine/core/log.h"

namespace engine::spare {

namespace {
std::mutex g_mutex;
std::deque<Job> g_jobs;
}  // namespace

void Post(Job job) {
    // Calling an empty std::function would throw later, inside Run.
    if (!job) return;
    std::lock_guard lock(g_mutex);
    g_jobs.push_back(std::move(job));
}

size_t Run(double budgetMs) {
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    size_t left;
    {
        std::lock_guard lock(g_mutex);
        left = g_jobs.size();  // what was queued before this call
    }
    // Counting down `left` stops a job that reposts itself from looping here: with 3 queued, at
    // most 3 run.
    for (bool first = true; left > 0; first = false) {
        if (!first && std::chrono::duration<double, std::milli>(Clock::now() - start).count() >= budgetMs) break;
        Job job;
        {
            // Released before the job runs, because the mutex is not recursive and a job may call
            // Post.
            std::lock_guard lock(g_mutex);
            // Clear may have emptied the queue since the count.
            if (g_jobs.empty()) break;
            job = std::move(g_jobs.front());
            g_jobs.pop_front();
        }
        --left;
        try {
            job();
        } catch (const std::exception& e) {
            log::Warn("background work failed: {}", e.what());
        }
    }
    return Pending();
}

size_t Pending() {
    std::lock_guard lock(g_mutex);
    return g_jobs.size();
}

void Clear() {
    std::lock_guard lock(g_mutex);
    g_jobs.clear();
}

}  // namespace engine::spare
