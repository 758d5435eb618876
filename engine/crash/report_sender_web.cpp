// The page sends its reports one after another through the browser's requests; each answer
// starts the next. Nothing waits: Finish only cancels what is left.
#include "engine/crash/report_sender.h"

#include <emscripten/emscripten.h>

#include <fstream>
#include <set>

#include "engine/core/log.h"
#include "engine/net/http.h"

namespace engine::crash {

namespace {
// Senders alive: an answer that comes after its sender was destroyed finds it gone.
std::set<ReportSender*>& Live() {
    static std::set<ReportSender*> live;
    return live;
}
void RunLater(ReportSender* s, void (*run)(ReportSender*)) {
    struct Job { ReportSender* s; void (*run)(ReportSender*); };
    emscripten_async_call([](void* p) {
        auto* j = static_cast<Job*>(p);
        if (Live().count(j->s)) j->run(j->s);
        delete j;
    }, new Job{s, run}, 0);
}
}  // namespace

ReportSender::ReportSender(SendSettings settings, std::vector<std::filesystem::path> reports)
    : settings_(std::move(settings)), reports_(std::move(reports)) {
    Live().insert(this);
    Run();
}

ReportSender::~ReportSender() {
    Cancel();
    Live().erase(this);
}

void ReportSender::Cancel() {
    canceled_ = true;
    delete current_;  // its answer, if it still comes, is dropped
    current_ = nullptr;
    done_ = true;
}

void ReportSender::Finish(double) { Cancel(); }

// Sends the first report left; its answer sends the next, on a later turn of the page.
void ReportSender::Run() {
    delete current_;
    current_ = nullptr;
    while (!canceled_ && !reports_.empty()) {
        std::filesystem::path path = reports_.front();
        reports_.erase(reports_.begin());
        std::string name = path.filename().string();
        std::string body;
        {
            std::ifstream in(path, std::ios::binary);
            if (!in) continue;  // gone meanwhile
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
        req.followRedirects = false;
        current_ = new net::HttpCall(std::move(req), [this, path, name](const net::HttpResponse& res) {
            if (res.outcome == net::HttpOutcome::Canceled) return;
            if (res.outcome == net::HttpOutcome::Response && res.status >= 200 && res.status < 300) {
                std::error_code ec;
                std::filesystem::remove(path, ec);
                if (ec) log::Warn("Crash report sent but not removed: {} ({})", name, ec.message());
                else log::Info("Crash report sent: {}", name);
            } else if (res.outcome == net::HttpOutcome::Response) {
                log::Warn("Crash report not accepted (HTTP {}), kept: {}", res.status, name);
            } else {
                log::Warn("Crash report not sent ({}), kept: {}", res.error, name);
            }
            RunLater(this, [](ReportSender* s) { s->Run(); });
        });
        return;
    }
    done_ = true;
}

}  // namespace engine::crash
