// The page's HTTP: the browser's own request (emscripten Fetch, an XMLHttpRequest). It never
// blocks: the answer comes to `done` on the page's one thread, between frames. The browser
// keeps the scheme rules (a page on https cannot ask http) and verifies certificates itself.
#include "engine/net/http.h"

#include <emscripten/emscripten.h>
#include <emscripten/fetch.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <ctime>

namespace engine::net {

namespace {

// What a request in flight needs when the browser answers; outlives its HttpCall, since the
// browser's answer may come after the call was canceled and destroyed.
struct Pending {
    std::function<void(const HttpResponse&)> done;
    std::atomic<bool>* finished = nullptr;  // the call's flag, null once the call is gone
    void** slot = nullptr;                  // where the call keeps this, null once it is gone
    bool delivered = false;
    size_t limit = 0;
    double started = 0.0;  // ms
    double timeoutMs = 0.0;
    std::string method, body;
    std::vector<std::string> headerText;
    std::vector<const char*> headers;
};

void Deliver(Pending* p, const HttpResponse& r) {
    if (p->delivered) return;
    p->delivered = true;
    if (p->done) p->done(r);
    if (p->finished) *p->finished = true;
}

std::string RetryAfter(emscripten_fetch_t* f) {
    size_t n = emscripten_fetch_get_response_headers_length(f);
    std::string all(n + 1, '\0');
    emscripten_fetch_get_response_headers(f, all.data(), all.size());
    all.resize(n);
    size_t at = 0;
    while (at < all.size()) {
        size_t end = all.find('\n', at);
        if (end == std::string::npos) end = all.size();
        std::string line = all.substr(at, end - at);
        at = end + 1;
        if (line.size() < 12) continue;
        std::string name = line.substr(0, 12);
        for (auto& c : name) c = char(std::tolower(static_cast<unsigned char>(c)));
        if (name != "retry-after:") continue;
        std::string v = line.substr(12);
        while (!v.empty() && std::isspace(static_cast<unsigned char>(v.front()))) v.erase(v.begin());
        while (!v.empty() && std::isspace(static_cast<unsigned char>(v.back()))) v.pop_back();
        return v;
    }
    return {};
}

void Finished(emscripten_fetch_t* f) {
    auto* p = static_cast<Pending*>(f->userData);
    HttpResponse r;
    if (f->status != 0) {
        if (size_t(f->numBytes) > p->limit) {
            r.outcome = HttpOutcome::TooLarge;
            r.error = "the body is over " + std::to_string(p->limit) + " bytes";
        } else {
            r.outcome = HttpOutcome::Response;
            r.status = f->status;
            if (f->data && f->numBytes > 0) r.body.assign(f->data, size_t(f->numBytes));
            r.retryAfter = RetryAfter(f);
        }
    } else if (emscripten_get_now() - p->started >= p->timeoutMs * 0.95) {
        r.outcome = HttpOutcome::Timeout;
        r.error = "no answer within " + std::to_string(int(p->timeoutMs)) + " ms";
    } else {
        // The browser tells a page no more than this (no route, refused, TLS, CORS alike).
        r.outcome = HttpOutcome::Connect;
        r.error = "the browser could not reach the server";
    }
    Deliver(p, r);
    if (p->slot) *p->slot = nullptr;
    emscripten_fetch_close(f);
    delete p;
}

}  // namespace

long long ParseHttpDate(const std::string& date) {
    // The one form servers send (RFC 9110's IMF-fixdate): "Sun, 06 Nov 1994 08:49:37 GMT".
    static const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    char wday[4] = {}, mon[4] = {}, zone[4] = {};
    int day = 0, year = 0, h = 0, m = 0, s = 0, used = 0;
    if (std::sscanf(date.c_str(), "%3s %d %3s %d %d:%d:%d %3s%n", wday, &day, mon, &year, &h, &m, &s, zone, &used) != 8 ||
        size_t(used) != date.size() || std::strcmp(zone, "GMT") != 0)
        return -1;
    int month = -1;
    for (int i = 0; i < 12; ++i)
        if (std::strcmp(mon, kMonths[i]) == 0) month = i;
    if (month < 0 || day < 1 || day > 31 || h > 23 || m > 59 || s > 60 || year < 1970) return -1;
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month;
    tm.tm_mday = day;
    tm.tm_hour = h;
    tm.tm_min = m;
    tm.tm_sec = s;
    return (long long)timegm(&tm);
}

HttpCall::HttpCall(HttpRequest request, std::function<void(const HttpResponse&)> done) {
    auto* p = new Pending;
    p->done = std::move(done);
    p->finished = &finished_;
    p->limit = request.maxResponseBytes;
    p->timeoutMs = std::max(1.0, request.totalTimeoutSeconds * 1000.0);
    if (!IsHttpUrl(request.url)) {
        HttpResponse r;
        r.outcome = HttpOutcome::BadUrl;
        r.error = "not an http or https address";
        Deliver(p, r);
        delete p;
        return;
    }
    p->method = request.method;
    p->body = std::move(request.body);
    for (const auto& h : request.headers) {
        size_t colon = h.find(':');
        if (colon == std::string::npos) continue;
        std::string value = h.substr(colon + 1);
        while (!value.empty() && value.front() == ' ') value.erase(value.begin());
        p->headerText.push_back(h.substr(0, colon));
        p->headerText.push_back(value);
    }
    for (const auto& t : p->headerText) p->headers.push_back(t.c_str());
    p->headers.push_back(nullptr);

    emscripten_fetch_attr_t attr;
    emscripten_fetch_attr_init(&attr);
    std::strncpy(attr.requestMethod, p->method.c_str(), sizeof attr.requestMethod - 1);
    attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY | EMSCRIPTEN_FETCH_REPLACE;
    attr.timeoutMSecs = unsigned(p->timeoutMs);
    attr.requestHeaders = p->headers.data();
    if (!p->body.empty() || p->method == "POST") {
        attr.requestData = p->body.data();
        attr.requestDataSize = p->body.size();
    }
    attr.userData = p;
    attr.onsuccess = Finished;
    attr.onerror = Finished;
    p->started = emscripten_get_now();
    multi_ = p;
    p->slot = &multi_;
    emscripten_fetch(&attr, request.url.c_str());
}

HttpCall::~HttpCall() {
    Cancel();
    // The browser's answer may still come: it then finds nothing to tell.
    if (auto* p = static_cast<Pending*>(multi_)) {
        if (!p->delivered) p->delivered = true;
        p->finished = nullptr;
        p->slot = nullptr;
        p->done = nullptr;
    }
}

void HttpCall::Cancel() {
    canceled_ = true;
    auto* p = static_cast<Pending*>(multi_);
    if (!p || p->delivered) return;
    HttpResponse r;
    r.outcome = HttpOutcome::Canceled;
    Deliver(p, r);
}

// Nothing may wait on the page's thread: this only says whether the answer is in.
bool HttpCall::WaitFor(double) { return finished_.load(); }

}  // namespace engine::net
