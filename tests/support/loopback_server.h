#pragma once
// A real HTTP server on 127.0.0.1 and a port of the system's choosing, for the length of a
// test. Handlers run on the server's threads. A handler that holds its answer back waits on
// Gate, which the server opens when it stops, so no test waits on a sleeping handler.
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include <httplib.h>

namespace testing_support {

class Gate {
public:
    void Open() {
        std::lock_guard lock(m_);
        open_ = true;
        cv_.notify_all();
    }
    // True when opened within `seconds`.
    bool Wait(double seconds) {
        std::unique_lock lock(m_);
        return cv_.wait_for(lock, std::chrono::duration<double>(seconds), [&] { return open_; });
    }

private:
    std::mutex m_;
    std::condition_variable cv_;
    bool open_ = false;
};

class LoopbackServer {
public:
    httplib::Server http;
    Gate release;  // opened when the server stops

    // Add handlers to `http` first, then Start.
    void Start() {
        port_ = http.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { http.listen_after_bind(); });
        // A stop before the server runs would be missed and leave the thread listening for ever.
        for (int i = 0; i < 10000 && !http.is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~LoopbackServer() {
        release.Open();
        http.stop();
        if (thread_.joinable()) thread_.join();
    }
    int port() const { return port_; }
    std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

private:
    int port_ = 0;
    std::thread thread_;
};

}  // namespace testing_support
