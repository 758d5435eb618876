/*
 * Runs one HTTP request on its own thread through libcurl. The constructor starts the thread; Run
 * checks the address, sets up the transfer and drives it until it completes or is cancelled, while
 * the callbacks gather the answer in a Transfer on Run's stack. The result goes to the done
 * function on that same thread, and only afterwards does WaitFor report the end. mutex_ guards the
 * multi handle, which Cancel uses to wake the loop, and the finish signal.
 */
#include "engine/net/http.h"

#include <algorithm>
#include <cctype>
#include <chrono>

#include <curl/curl.h>

namespace engine::net {

namespace {

void GlobalInit() {
    // Calls may be constructed on several threads; call_once makes the later ones wait until
    // libcurl's global setup is complete.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
    if (s.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(s[i])) != std::tolower(static_cast<unsigned char>(prefix[i]))) return false;
    return true;
}

std::string Trim(std::string_view s) {
    size_t a = 0, b = s.size();
    while (a < b && std::isspace(static_cast<unsigned char>(s[a]))) ++a;
    while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1]))) --b;
    return std::string(s.substr(a, b - a));
}

struct Transfer {
    HttpResponse response;
    size_t limit = 0;
    bool tooLarge = false;
};

size_t OnBody(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    size_t n = size * count;
    // Checked before appending, so the body never exceeds the limit: with 16384 allowed and 16000
    // held, a chunk of 400 is refused whole. The flag lets Run tell this stop from other write
    // errors.
    if (t->response.body.size() + n > t->limit) {
        t->tooLarge = true;
        return 0;  // stops the transfer with a write error
    }
    t->response.body.append(data, n);
    return n;
}

size_t OnHeader(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    std::string_view line(data, size * count);
    // libcurl passes one header line per call, for intermediate responses too; clearing at each
    // status line keeps only the last response's value. The 12 below is the length of
    // "retry-after:".
    if (StartsWithNoCase(line, "HTTP/")) t->response.retryAfter.clear();  // a new response (redirect, 100)
    else if (StartsWithNoCase(line, "retry-after:")) t->response.retryAfter = Trim(line.substr(12));
    return size * count;
}

// Rounds to the nearest millisecond, so 5.0 gives 5000. The floor of 1 matters because libcurl
// reads 0 as its default timeout, not as an immediate one.
long Millis(double seconds) { return std::max(1L, long(seconds * 1000.0 + 0.5)); }

}  // namespace

long long ParseHttpDate(const std::string& date) {
    time_t t = curl_getdate(date.c_str(), nullptr);
    return t == -1 ? -1 : (long long)t;
}

HttpCall::HttpCall(HttpRequest request, std::function<void(const HttpResponse&)> done) {
    GlobalInit();
    thread_ = std::thread([this, r = std::move(request), d = std::move(done)]() mutable { Run(std::move(r), std::move(d)); });
}

HttpCall::~HttpCall() {
    // Cancelling first keeps the join short. The done function must not destroy the call, as the
    // thread would then be joining itself.
    Cancel();
    if (thread_.joinable()) thread_.join();
}

void HttpCall::Cancel() {
    canceled_ = true;
    // Run clears multi_ under this lock before freeing the handle, so the wakeup cannot touch a
    // freed one. A wakeup that arrives between polls is remembered and ends the next poll at once.
    std::lock_guard lock(mutex_);
    if (multi_) curl_multi_wakeup(static_cast<CURLM*>(multi_));
}

bool HttpCall::WaitFor(double seconds) {
    std::unique_lock lock(mutex_);
    // The predicate covers a call that finished before the wait began as well as spurious wakeups;
    // false means the time ran out first.
    return finishedCv_.wait_for(lock, std::chrono::duration<double>(seconds), [&] { return finished_.load(); });
}

void HttpCall::Run(HttpRequest request, std::function<void(const HttpResponse&)> done) {
    Transfer t;
    t.limit = request.maxResponseBytes;
    auto finish = [&] {
        // The callback runs before finished_ is set and outside the lock, so a caller released by
        // WaitFor can read what it stored, and the callback itself may call Cancel.
        if (done) done(t.response);
        std::lock_guard lock(mutex_);
        finished_ = true;
        finishedCv_.notify_all();
    };
    if (!IsHttpUrl(request.url)) {
        t.response.outcome = HttpOutcome::BadUrl;
        t.response.error = "only http and https addresses are fetched";
        finish();
        return;
    }
    if (std::string why = UrlRefusal(request.url); !why.empty()) {
        t.response.outcome = HttpOutcome::BadUrl;
        t.response.error = "the address is refused: " + why;
        finish();
        return;
    }

    CURL* easy = curl_easy_init();
    CURLM* multi = curl_multi_init();
    curl_slist* headers = nullptr;
    for (auto& h : request.headers) headers = curl_slist_append(headers, h.c_str());
    char errorText[CURL_ERROR_SIZE] = {};
    const bool https = StartsWithNoCase(request.url, "https://");

    curl_easy_setopt(easy, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    // A request begun on https may be redirected only to https, never down to plain http.
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, https ? "https" : "http,https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, request.followRedirects ? 1L : 0L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 3L);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    // A canceled request does not wait for a name lookup still under way: its thread is left to
    // end by itself.
    curl_easy_setopt(easy, CURLOPT_QUICK_EXIT, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, Millis(request.connectTimeoutSeconds));
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, Millis(request.totalTimeoutSeconds));
    // Refuses early when the server announces too large a size; OnBody enforces the same limit
    // when no size is given.
    curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(request.maxResponseBytes));
    curl_easy_setopt(easy, CURLOPT_USERAGENT, "Velmora/" VELMORA_VERSION);
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, OnBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, OnHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, &t);
    if (request.method == "POST") {
        curl_easy_setopt(easy, CURLOPT_POST, 1L);
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(request.body.size()));
        // libcurl does not copy this buffer, so request must outlive the transfer. The explicit
        // size lets the body contain zero bytes.
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS, request.body.data());
    } else if (request.method != "GET") {
        curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, request.method.c_str());
        if (!request.body.empty()) {
            curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(request.body.size()));
            curl_easy_setopt(easy, CURLOPT_POSTFIELDS, request.body.data());
        }
    }

    curl_multi_add_handle(multi, easy);
    {
        // A Cancel before this point finds no handle to wake, but it has already set canceled_, so
        // the loop below is not entered.
        std::lock_guard lock(mutex_);
        multi_ = multi;
    }
    CURLcode result = CURLE_OK;
    bool completed = false;
    int running = 1;
    while (!canceled_) {
        if (curl_multi_perform(multi, &running) != CURLM_OK) {
            result = CURLE_FAILED_INIT;
            completed = true;
            break;
        }
        int queued = 0;
        while (CURLMsg* msg = curl_multi_info_read(multi, &queued))
            if (msg->msg == CURLMSG_DONE) {
                result = msg->data.result;
                completed = true;
            }
        if (completed || running == 0) break;
        // Sleeps until there is socket activity, a libcurl timer is due, Cancel wakes it or a
        // second passes.
        curl_multi_poll(multi, nullptr, 0, 1000, nullptr);  // woken early by Cancel
    }
    {
        std::lock_guard lock(mutex_);
        multi_ = nullptr;
    }

    HttpResponse& r = t.response;
    if (!completed) {
        r.outcome = HttpOutcome::Canceled;
        r.error = "canceled";
    } else if (result == CURLE_OK) {
        // An HTTP error status such as 404 also lands here: the outcome says an answer came, and
        // the caller judges the status.
        r.outcome = HttpOutcome::Response;
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &r.status);
    } else {
        r.error = errorText[0] ? errorText : curl_easy_strerror(result);
        switch (result) {
            case CURLE_OPERATION_TIMEDOUT: r.outcome = HttpOutcome::Timeout; break;
            case CURLE_FILESIZE_EXCEEDED: r.outcome = HttpOutcome::TooLarge; break;
            case CURLE_WRITE_ERROR: r.outcome = t.tooLarge ? HttpOutcome::TooLarge : HttpOutcome::Failed; break;
            case CURLE_UNSUPPORTED_PROTOCOL:
            case CURLE_URL_MALFORMAT: r.outcome = HttpOutcome::BadUrl; break;
            case CURLE_COULDNT_RESOLVE_HOST:
            case CURLE_COULDNT_RESOLVE_PROXY:
            case CURLE_COULDNT_CONNECT:
            case CURLE_SSL_CONNECT_ERROR:
            case CURLE_PEER_FAILED_VERIFICATION: r.outcome = HttpOutcome::Connect; break;
            default: r.outcome = HttpOutcome::Failed; break;
        }
        if (r.outcome == HttpOutcome::TooLarge) r.error = "the body is over " + std::to_string(request.maxResponseBytes) + " bytes";
    }
    // Drops a partly received body, so callers see content only with a Response outcome.
    if (r.outcome != HttpOutcome::Response) r.body.clear();
    // The easy handle leaves the multi handle before either is freed, and the header list goes
    // last because the easy handle refers to it.
    curl_multi_remove_handle(multi, easy);
    curl_easy_cleanup(easy);
    curl_multi_cleanup(multi);
    curl_slist_free_all(headers);
    finish();
}

}  // namespace engine::net
