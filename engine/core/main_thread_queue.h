#pragma once
// Work handed back to the main thread. Worker threads (network, disk) post tasks; the scene runs
// them once a frame, after Start and before Update, in the order they were posted. A frame never
// waits for a worker: a task that is not posted yet simply runs in a later frame.
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "engine/core/scene.h"

namespace engine {

class MainThreadQueue : public SceneSystem {
public:
    using Task = std::function<void()>;

    // What a worker keeps to post with. Posting is thread-safe and does nothing once the queue
    // is gone, so a worker may outlive the scene. A task that belongs to an object which may go
    // away first checks a weak handle to it when it runs.
    class Poster {
    public:
        Poster() = default;
        void Post(Task task) const;

    private:
        friend class MainThreadQueue;
        struct Inbox;
        explicit Poster(std::weak_ptr<Inbox> inbox) : inbox_(std::move(inbox)) {}
        std::weak_ptr<Inbox> inbox_;
    };

    MainThreadQueue();
    ~MainThreadQueue() override;

    Poster poster() const { return Poster(inbox_); }
    void Post(Task task) const { poster().Post(std::move(task)); }
    // Runs the tasks posted so far; tasks they post run at the next drain. Main thread.
    size_t Drain();
    size_t Pending() const;

    void PreUpdate(float) override { Drain(); }

    // The scene's queue (one of the engine's always-present systems).
    static MainThreadQueue& Of(Scene& scene);

private:
    std::shared_ptr<Poster::Inbox> inbox_;
};

}  // namespace engine
