#pragma once
// Sends pending crash reports to a collector, one HTTP POST each, on a thread of its own; a
// report the collector accepts (any 2xx answer) is removed, any other stays for the next start.
// It only logs: nothing of the game waits for it or depends on it.
#include <atomic>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace engine::net {
class HttpCall;
}

namespace engine::crash {

struct SendSettings {
    std::string url;
    double connectTimeoutSeconds = 5.0;
    double totalTimeoutSeconds = 10.0;
    size_t maxReportBytes = 1024 * 1024;  // a larger report is sent cut to this size
};

class ReportSender {
public:
    ReportSender(SendSettings settings, std::vector<std::filesystem::path> reports);
    // Cancels what is left and waits for the thread.
    ~ReportSender();
    ReportSender(const ReportSender&) = delete;
    ReportSender& operator=(const ReportSender&) = delete;

    // Gives the sending up to `seconds` to end, then cancels the rest.
    void Finish(double seconds);
    bool done() const { return done_.load(); }

private:
    void Run();
    void Cancel();

    SendSettings settings_;
    std::vector<std::filesystem::path> reports_;
    std::atomic<bool> canceled_{false};
    std::atomic<bool> done_{false};
    std::mutex mutex_;
    net::HttpCall* current_ = nullptr;  // under mutex_
    std::thread thread_;
};

}  // namespace engine::crash
