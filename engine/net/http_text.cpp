#include <algorithm>
#include <cctype>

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
