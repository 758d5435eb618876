#pragma once
// Work that can wait for a frame with time to spare. It is queued now and done a little at a
// time by whoever drives the frames (the page runs it after each frame, on its one thread).
// Nothing may depend on when a job runs: whatever needs a job's result first makes it at once
// (a lazily filled clip, a mesh built on first use), and the job then finds it made.
#include <cstddef>
#include <functional>

namespace engine::spare {

using Job = std::function<void()>;

// Queues a job behind the others. Safe from any thread; jobs run where Run is called.
void Post(Job job);

// Runs queued jobs in order while less than `budgetMs` has passed since the call; a job runs to
// its end, and one always runs when any waits. A job that throws is logged and dropped. Jobs
// posted by a job wait for the next call. Returns how many are still queued.
size_t Run(double budgetMs);

size_t Pending();

// Drops every queued job unrun.
void Clear();

}  // namespace engine::spare
