/*
 * Posts crash reports one at a time on a worker thread that the constructor starts. Run skips
 * reports whose retry time lies ahead, sends each other one through an HttpCall and waits for its
 * result, then either deletes the report with its note or writes a new note. Cancel can come from
 * another thread: canceled_ stops the loop between reports, and current_, guarded by mutex_, lets
 * it interrupt the call under way. Finish and the destructor both end by cancelling and joining.
 */
#include "engine/crash/report_sender.h"

#include <chrono>
#include <fstream>

#include "engine/core/log.h"
#include "engine/crash/crash_handler.h"
#include "engine/net/http.h"
#include "engine/net/remote_config.h"

namespace engine::crash {

namespace {

// Wall-clock time, because the retry time is stored on disk and compared in a later run, where a
// steady clock's value would have no meaning.
int64_t NowUnixSeconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

}  // namespace

ReportSender::ReportSender(SendSettings settings, std::vector<std::filesystem::path> reports)
    : settings_(std::move(settings)), reports_(std::move(reports)) {
    // Started in the body, after the members are initialised, since Run uses them at once.
    thread_ = std::thread([this] { Run(); });
}

ReportSender::~ReportSender() {
    Cancel();
    if (thread_.joinable()) thread_.join();
}

void ReportSender::Cancel() {
    // Set before current_ is looked at. Run does the reverse, publishing current_ and then testing
    // the flag, so a cancel between the two steps is noticed by one side or the other.
    canceled_ = true;
    std::lock_guard lock(mutex_);
    if (current_) current_->Cancel();
}

void ReportSender::Finish(double seconds) {
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done_ && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    Cancel();
    if (thread_.joinable()) thread_.join();
}

void ReportSender::Run() {
    for (const auto& path : reports_) {
        if (canceled_) break;
        std::string name = path.filename().string();
        RetryNote note = ReadRetryNote(path);
        if (note.attempts > 0 && note.nextUnixSeconds > NowUnixSeconds()) continue;  // not yet
        std::string body;
        {
            std::ifstream in(path, std::ios::binary);
            if (!in) continue;  // gone meanwhile
            // Sized to the limit first, then shrunk to what was really read, so a short file
            // leaves no padding and a long one is cut.
            body.resize(settings_.maxReportBytes);
            in.read(body.data(), std::streamsize(body.size()));
            body.resize(size_t(in.gcount()));
        }
        net::HttpRequest req;
        req.method = "POST";
        req.url = settings_.url;
        req.headers = {"Content-Type: text/plain; charset=utf-8", "X-Velmora-Report: " + name};
        req.body = std::move(body);
        req.connectTimeoutSeconds = settings_.connectTimeoutSeconds;
        req.totalTimeoutSeconds = settings_.totalTimeoutSeconds;
        req.maxResponseBytes = 16 * 1024;
        // Only the collector's own 2xx means it has the report: a followed redirect would turn
        // the POST into a GET, which anything answers.
        req.followRedirects = false;
        net::HttpResponse res;
        {
            net::HttpCall call(std::move(req), [&](const net::HttpResponse& r) { res = r; });
            {
                std::lock_guard lock(mutex_);
                current_ = &call;
            }
            if (canceled_) call.Cancel();
            // WaitFor turns true only after the callback has returned, so res is complete and no
            // longer written to when the loop ends.
            while (!call.WaitFor(1.0)) {
            }
            // The pointer is cleared under the lock while call still exists, so Cancel cannot
            // reach a destroyed call.
            std::lock_guard lock(mutex_);
            current_ = nullptr;
        }
        // A cancelled send is no failure: the report and its note stay as they were, and no
        // attempt is counted.
        if (res.outcome == net::HttpOutcome::Canceled) break;
        if (res.outcome == net::HttpOutcome::Response && res.status >= 200 && res.status < 300) {
            std::error_code ec;
            std::filesystem::remove(path, ec);
            if (ec) log::Warn("Crash report sent but not removed: {} ({})", name, ec.message());
            else log::Info("Crash report sent: {}", name);
            std::filesystem::remove(RetryNotePath(path), ec);
        } else {
            // Tried again after a wait that grows with each failure, not at every start.
            note = AfterFailure(note, NowUnixSeconds());
            WriteRetryNote(path, note);
            std::string when = " (try " + std::to_string(note.attempts) + "; the next not before " +
                               net::FormatUtc(std::chrono::system_clock::time_point(std::chrono::seconds(note.nextUnixSeconds))) + ")";
            if (res.outcome == net::HttpOutcome::Response)
                log::Warn("Crash report not accepted (HTTP {}), kept: {}{}", res.status, name, when);
            else
                log::Warn("Crash report not sent ({}), kept: {}{}", res.error, name, when);
        }
    }
    done_ = true;
}

}  // namespace engine::crash
