/*
 * Tasks from other threads collect in a mutex-guarded inbox that the queue owns and posters reach
 * through a weak pointer; each drain empties it and runs the tasks on the calling thread.
 */
#include "engine/core/main_thread_queue.h"

#include "engine/platform/engine_systems.h"

namespace engine {

struct MainThreadQueue::Poster::Inbox {
    mutable std::mutex mutex;
    std::vector<Task> tasks;
};

void MainThreadQueue::Poster::Post(Task task) const {
    auto inbox = inbox_.lock();
    // Empty tasks are dropped here, since calling an empty std::function in Drain would throw.
    if (!inbox || !task) return;
    std::lock_guard lock(inbox->mutex);
    inbox->tasks.push_back(std::move(task));
}

MainThreadQueue::MainThreadQueue() : inbox_(std::make_shared<Poster::Inbox>()) {}
MainThreadQueue::~MainThreadQueue() = default;

size_t MainThreadQueue::Drain() {
    std::vector<Task> batch;
    {
        std::lock_guard lock(inbox_->mutex);
        // Swapping under the lock and running outside it lets a task post again without
        // deadlocking on the mutex.
        batch.swap(inbox_->tasks);
    }
    for (auto& task : batch) task();
    return batch.size();
}

size_t MainThreadQueue::Pending() const {
    std::lock_guard lock(inbox_->mutex);
    return inbox_->tasks.size();
}

MainThreadQueue& MainThreadQueue::Of(Scene& scene) {
    if (auto* q = scene.GetSystem<MainThreadQueue>()) return *q;
    EnsureEngineSystems(scene);
    return *scene.GetSystem<MainThreadQueue>();
}

}  // namespace engine
