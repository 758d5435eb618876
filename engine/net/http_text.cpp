/*
 * Judges web addresses before a request is made and gives each outcome a short text, without
 * touching the network. UrlRefusal builds on IsHttpUrl: it rejects what that refuses, lets https
 * through, then takes plain http apart to look for a login and, when asked, for a loopback host.
 * The functions keep no state between calls.
 */
#include <algorithm>
#include <cctype>
#include <string>

#include "engine/net/http.h"

// The parts of HTTP both the desktop's and the page's requests share.
namespace engine::net {

namespace {

bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
    if (s.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(s[i])) != std::tolower(static_cast<unsigned char>(prefix[i]))) return false;
    return true;
}

// 127.x.y.z, written as four decimal parts.
bool IsLoopbackV4(const std::string& host) {
    int parts = 0, value = -1;
    bool first127 = false;
    // Runs one step past the last character, so that the end closes the last part just as a dot
    // closes the others.
    for (size_t i = 0; i <= host.size(); ++i) {
        if (i == host.size() || host[i] == '.') {
            // -1 means no digit was seen, which turns away an empty text, "127..0.1" and a
            // trailing dot.
            if (value < 0 || value > 255) return false;
            if (parts == 0) first127 = value == 127;
            ++parts;
            value = -1;
        } else if (std::isdigit(static_cast<unsigned char>(host[i]))) {
            value = (value < 0 ? 0 : value * 10) + (host[i] - '0');
            // Checked after each digit, so a long run of digits stops here before value can
            // overflow.
            if (value > 255) return false;
        } else {
            return false;
        }
    }
    return parts == 4 && first127;
}

}  // namespace

bool IsHttpUrl(std::string_view url) {
    for (std::string_view scheme : {"http://", "https://"})
        if (StartsWithNoCase(url, scheme)) {
            std::string_view rest = url.substr(scheme.size());
            return !rest.empty() && rest[0] != '/' && rest[0] != '?' && rest[0] != '#' &&
                   std::none_of(url.begin(), url.end(), [](char c) { return std::isspace(static_cast<unsigned char>(c)) || c == '\0'; });
        }
    return false;
}

std::string UrlRefusal(std::string_view url, bool plainHttpOnlyOnLoopback) {
    if (!IsHttpUrl(url)) return "it is not an http:// or https:// address";
    if (StartsWithNoCase(url, "https://")) return {};
    // The authority: after the scheme, up to the path, query or fragment. Read strictly, so an
    // address that a client could read another way is refused rather than let through.
    std::string_view rest = url.substr(7);
    std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
    // Only the authority is searched, so an @ in the path, such as /a@b, is not taken for a login.
    size_t at = authority.rfind('@');
    if (at != std::string_view::npos) return "it holds a user name or password, which plain http would send in clear (use https)";
    if (!plainHttpOnlyOnLoopback) return {};
    std::string host(authority);
    // An IPv6 host keeps its brackets, because its own colons would otherwise be taken for the
    // port's: "[::1]:8080" becomes "[::1]", "localhost:80" becomes "localhost".
    if (!host.empty() && host[0] == '[') host = host.substr(0, host.find(']') == std::string::npos ? host.size() : host.find(']') + 1);
    else host = host.substr(0, host.find(':'));
    for (char& c : host) c = char(std::tolower(static_cast<unsigned char>(c)));
    if (host == "localhost" || host == "[::1]" || IsLoopbackV4(host)) return {};
    return "plain http is only allowed to the loopback (use https)";
}

const char* ToString(HttpOutcome outcome) {
    switch (outcome) {
        case HttpOutcome::Response: return "response";
        case HttpOutcome::Canceled: return "canceled";
        case HttpOutcome::BadUrl: return "bad address";
        case HttpOutcome::Connect: return "no connection";
        case HttpOutcome::Timeout: return "timed out";
        case HttpOutcome::TooLarge: return "body too large";
        case HttpOutcome::Failed: return "failed";
    }
    return "failed";
}

}  // namespace engine::net
