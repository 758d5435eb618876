#pragma once
// Signals: an object tells what happened without knowing who listens; listeners connect
// themselves. Emitting is synchronous: every slot runs, in the order it was connected,
// before Emit returns, so the order of work inside a frame is the order of the calls.
//
// Changes during an emit: a slot disconnected while the signal is emitting is not called
// afterwards in that emit (even if it was still to come); a slot connected while it is
// emitting is first called by the next emit. A slot may disconnect itself, and may destroy
// the object that owns the signal's connection.
#include <algorithm>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace engine {

namespace detail {
struct SlotBase {
    bool connected = true;
};
struct SignalCore {
    std::vector<std::shared_ptr<SlotBase>> slots;
    void Remove(const SlotBase* slot) {
        std::erase_if(slots, [slot](const std::shared_ptr<SlotBase>& s) { return s.get() == slot; });
    }
};
}  // namespace detail

// A scoped connection: the slot is disconnected when the Connection is destroyed, reset or
// assigned over. Keep it in the object whose lifetime bounds the slot (the listener). It is
// safe to outlive the signal.
class Connection {
public:
    Connection() = default;
    Connection(Connection&& o) noexcept : core_(std::move(o.core_)), slot_(std::move(o.slot_)) {}
    Connection& operator=(Connection&& o) noexcept {
        if (this != &o) {
            Disconnect();
            core_ = std::move(o.core_);
            slot_ = std::move(o.slot_);
        }
        return *this;
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    ~Connection() { Disconnect(); }

    void Disconnect() {
        if (auto slot = slot_.lock()) {
            slot->connected = false;
            if (auto core = core_.lock()) core->Remove(slot.get());
        }
        slot_.reset();
        core_.reset();
    }
    bool connected() const {
        auto slot = slot_.lock();
        return slot && slot->connected;
    }
    // Lets the slot live as long as the signal does, without a scope.
    void Release() {
        slot_.reset();
        core_.reset();
    }

private:
    template <typename...> friend class Signal;
    Connection(std::weak_ptr<detail::SignalCore> core, std::weak_ptr<detail::SlotBase> slot)
        : core_(std::move(core)), slot_(std::move(slot)) {}
    std::weak_ptr<detail::SignalCore> core_;
    std::weak_ptr<detail::SlotBase> slot_;
};

template <typename... A> class Signal {
public:
    using Slot = std::function<void(A...)>;

    Signal() : core_(std::make_shared<detail::SignalCore>()) {}
    Signal(const Signal&) = delete;
    Signal& operator=(const Signal&) = delete;
    // Destroying the signal disconnects every slot.
    ~Signal() { DisconnectAll(); }

    // Connects `fn` for as long as the returned Connection lives.
    [[nodiscard]] Connection Connect(Slot fn) {
        auto slot = std::make_shared<Entry>(std::move(fn));
        core_->slots.push_back(slot);
        return Connection(core_, slot);
    }
    // Connects `fn` for the signal's whole life (a button's own press handler).
    void AddListener(Slot fn) { Connect(std::move(fn)).Release(); }

    void DisconnectAll() {
        for (auto& s : core_->slots) s->connected = false;
        core_->slots.clear();
    }
    void RemoveAllListeners() { DisconnectAll(); }
    size_t listenerCount() const { return core_->slots.size(); }

    void Emit(A... a) const {
        if (core_->slots.empty()) return;
        // The slots as they are now: one connected during the emit waits for the next.
        // Holding them keeps a slot's function alive while it runs, even if it disconnects.
        auto slots = core_->slots;
        for (auto& s : slots) {
            if (!s->connected) continue;
            static_cast<Entry&>(*s).fn(a...);
        }
    }
    void Invoke(A... a) const { Emit(a...); }

private:
    struct Entry : detail::SlotBase {
        explicit Entry(Slot f) : fn(std::move(f)) {}
        Slot fn;
    };
    std::shared_ptr<detail::SignalCore> core_;
};

}  // namespace engine
