#pragma once
// One HTTP request on a thread of its own, over libcurl (on the page: the browser's own request,
// see http_web.cpp). Safe by default: only http and https (also after redirects, and an https
// request never drops to http), TLS certificates and host
// names verified, connect and total timeouts, a cap on the response body. Cancel() ends a
// request promptly, whatever the server does, so closing the game never waits for the network.
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace engine::net {

// True for an absolute http:// or https:// address with a host.
bool IsHttpUrl(std::string_view url);
// Seconds since 1970 of an HTTP date ("Sun, 06 Nov 1994 08:49:37 GMT"); -1 when it is none.
long long ParseHttpDate(const std::string& date);

// Why `url` is not to be asked, or empty when it may be: it is not an http or https address;
// it is plain http and holds a user name or password (they would cross the network in clear);
// or, with `plainHttpOnlyOnLoopback`, it is plain http to a host other than the loopback.
std::string UrlRefusal(std::string_view url, bool plainHttpOnlyOnLoopback = false);

struct HttpRequest {
    std::string method = "GET";
    std::string url;
    std::vector<std::string> headers;  // "Name: value"
    std::string body;                  // sent when not empty (or when the method is POST)
    double connectTimeoutSeconds = 5.0;
    double totalTimeoutSeconds = 10.0;
    size_t maxResponseBytes = 64 * 1024;
    bool followRedirects = true;  // false: a 3xx is the answer
};

enum class HttpOutcome {
    Response,  // the server answered, with any status
    Canceled,
    BadUrl,    // not an http or https address, or malformed
    Connect,   // no connection (refused, unknown host, TLS failure)
    Timeout,
    TooLarge,  // the body was over maxResponseBytes
    Failed,    // anything else on the way
};
const char* ToString(HttpOutcome outcome);

struct HttpResponse {
    HttpOutcome outcome = HttpOutcome::Failed;
    long status = 0;         // with Response
    std::string body;        // with Response
    std::string retryAfter;  // the final response's Retry-After header, when it had one
    std::string error;       // what went wrong, for the log
};

class HttpCall {
public:
    // Starts the request; `done` runs once, on the request's thread. It must not destroy this.
    HttpCall(HttpRequest request, std::function<void(const HttpResponse&)> done);
    // Cancels and waits for the thread, which takes no longer than libcurl needs to wake.
    ~HttpCall();
    HttpCall(const HttpCall&) = delete;
    HttpCall& operator=(const HttpCall&) = delete;

    // Ends the request soon; `done` then gets Canceled unless the answer was already in.
    void Cancel();
    // Waits up to `seconds` for `done` to have returned; true when it has.
    bool WaitFor(double seconds);
    bool finished() const { return finished_.load(); }

private:
    void Run(HttpRequest request, std::function<void(const HttpResponse&)> done);

    std::atomic<bool> canceled_{false};
    std::atomic<bool> finished_{false};
    std::mutex mutex_;
    std::condition_variable finishedCv_;
    void* multi_ = nullptr;  // the running transfer's multi handle, for a wake-up; under mutex_
    std::thread thread_;
};

}  // namespace engine::net
