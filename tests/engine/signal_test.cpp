// Signals: slots run in connection order; scoped connections end with their owner; connects
// and disconnects during an emit follow the stated rules.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/signal.h"
#include "engine/ui/widgets.h"

using engine::Connection;
using engine::Signal;

namespace {

TEST(Signal, SlotsRunInConnectionOrderWithTheArgumentsAndScopedOnesEndWithTheirOwner) {
    Signal<int, std::string> s;
    std::vector<std::string> log;
    Connection a = s.Connect([&](int n, std::string t) { log.push_back("a" + std::to_string(n) + t); });
    std::optional<Connection> b = s.Connect([&](int n, std::string t) { log.push_back("b" + std::to_string(n) + t); });
    s.AddListener([&](int n, std::string) { log.push_back("c" + std::to_string(n)); });
    s.Emit(1, "x");
    EXPECT_EQ(log, (std::vector<std::string>{"a1x", "b1x", "c1"}));

    b.reset();  // the owner goes
    Connection moved = std::move(a);
    EXPECT_FALSE(a.connected());
    EXPECT_TRUE(moved.connected());
    log.clear();
    s.Emit(2, "y");
    EXPECT_EQ(log, (std::vector<std::string>{"a2y", "c2"}));
    EXPECT_EQ(s.listenerCount(), 2u);

    moved = Connection();  // assigned over: disconnected
    s.Emit(3, "z");
    EXPECT_EQ(log.back(), "c3");
    EXPECT_EQ(s.listenerCount(), 1u);
}

TEST(Signal, ChangesDuringAnEmitFollowTheRules) {
    struct Case {
        const char* name;
        std::vector<std::string> firstEmit, secondEmit;
    };
    // Slot 1 acts, slots 2 and 3 record. Each case is one action of slot 1 on the first emit.
    const Case cases[] = {
        {"disconnects a later slot", {"1", "3"}, {"1", "3"}},
        {"disconnects itself", {"1", "2", "3"}, {"2", "3"}},
        {"connects a new slot", {"1", "2", "3"}, {"1", "2", "3", "new"}},
        {"disconnects everything", {"1"}, {}},
        {"emits again", {"1", "1", "2", "3", "2", "3"}, {"1", "2", "3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string action = c.name;
        Signal<> s;
        std::vector<std::string> log;
        Connection c1, c2, c3, added;
        bool first = true;
        c1 = s.Connect([&] {
            log.push_back("1");
            if (!first) return;
            first = false;
            if (action == "disconnects a later slot") c2.Disconnect();
            if (action == "disconnects itself") c1.Disconnect();
            if (action == "connects a new slot") added = s.Connect([&] { log.push_back("new"); });
            if (action == "disconnects everything") s.DisconnectAll();
            if (action == "emits again") s.Emit();
        });
        c2 = s.Connect([&] { log.push_back("2"); });
        c3 = s.Connect([&] { log.push_back("3"); });
        s.Emit();
        EXPECT_EQ(log, c.firstEmit);
        log.clear();
        s.Emit();
        EXPECT_EQ(log, c.secondEmit);
    }
}

TEST(Signal, ASlotMayDestroyTheSignalOrItsListenerAndConnectionsMayOutliveTheSignal) {
    // The listener that owns the connection is destroyed by a slot that runs before its own.
    struct Listener {
        Connection c;
        int* calls;
    };
    auto s = std::make_unique<Signal<>>();
    int calls = 0;
    auto listener = std::make_unique<Listener>();
    listener->calls = &calls;
    Connection killer = s->Connect([&] { listener.reset(); });
    listener->c = s->Connect([p = listener.get()] { ++*p->calls; });
    s->Emit();
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(s->listenerCount(), 1u);

    // A slot that destroys the signal it is called from: the rest of that emit is skipped.
    bool later = false;
    Connection end = s->Connect([&] { s.reset(); });
    Connection after = s->Connect([&] { later = true; });
    s->Emit();
    EXPECT_FALSE(later);
    EXPECT_FALSE(after.connected());
    after.Disconnect();  // harmless once the signal is gone
}

TEST(Signal, AWidgetEventIsTheSignal) {
    engine::ui::Event<float> e;
    float seen = 0.f;
    Connection c = e.Connect([&](float v) { seen = v; });
    e.Invoke(0.5f);
    EXPECT_FLOAT_EQ(seen, 0.5f);
    e.RemoveAllListeners();
    e.Invoke(1.f);
    EXPECT_FLOAT_EQ(seen, 0.5f);
    EXPECT_FALSE(c.connected());
}

}  // namespace
