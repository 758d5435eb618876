#pragma once
// Sends pending crash reports to a collector, one HTTP POST each, on a thread of its own; a
// report the collector accepts (any 2xx answer) is removed, any other stays. A failed send is
// tried again only after a wait that grows with each failure, kept beside the report in a small
// note ("NAME.retry": the attempts so far and the earliest time of the next), so a start does
// not send again what failed a moment ago. It only logs: nothing of the game waits for it or
// depends on it.
#include <atomic>
#include <cstdint>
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

// At most this many reports are kept: the newest.
inline constexpr size_t kReportsKept = 10;

// Removes all but the newest `keep` reports of `dir` (and their notes); how many went.
size_t PruneReports(const std::filesystem::path& dir, size_t keep = kReportsKept);

// The note of failed sends beside a report.
struct RetryNote {
    int attempts = 0;
    int64_t nextUnixSeconds = 0;  // not sent again before this time
};
std::filesystem::path RetryNotePath(const std::filesystem::path& report);
// The report's note; a missing or unreadable one is no failure yet.
RetryNote ReadRetryNote(const std::filesystem::path& report);
// Replaces the report's note (through a temporary file, so it is whole or absent).
void WriteRetryNote(const std::filesystem::path& report, const RetryNote& note);
// The note after one more failure at `nowUnixSeconds`: 1 minute, then 4, 16, ... at most a day.
RetryNote AfterFailure(RetryNote note, int64_t nowUnixSeconds);

struct SendSettings {
    std::string url;
    double connectTimeoutSeconds = 5.0;
    double totalTimeoutSeconds = 10.0;
    size_t maxReportBytes = 1024 * 1024;  // a larger report is sent cut to this size
};

class ReportSender {
public:
    // Sends those of `reports` whose next try is due.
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
