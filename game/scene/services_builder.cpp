/*
 * Turns a JSON file into a ServicesConfig and copies that config into a RemoteConfigManager.
 * Loading checks as it reads, so the first bad field ends it with a ContentError and the caller
 * never gets a half-filled config. The three variable lists pass through one template and share
 * one map of keys. Configuring checks nothing itself and relies on a config that loading has
 * accepted.
 */
#include "game/scene/services_builder.h"

#include <map>

#include "game/scene/content_error.h"

namespace {

double RequireSeconds(const nlohmann::json& j, const char* field, const content::Where& w, double fallback) {
    double s = content::Optional<double>(j, field, w, fallback);
    // Negating the accepted range also refuses NaN, for which both comparisons are false. Zero is
    // refused and 600 accepted. The fallback takes the same test, so a default must lie in the
    // range too.
    if (!(s > 0.0 && s <= 600.0)) throw content::ContentError(w.file, (w / field).path, "must be between 0 and 600 seconds");
    return s;
}

// The list's records, each an object with a text key and a default of the kind `isKind` accepts.
template <typename Record, typename Check, typename Read>
std::vector<Record> ReadVariables(const nlohmann::json& j, const char* list, const char* defaultField, const content::Where& w,
                                  std::map<std::string, std::string>& seen, Check isKind, Read read) {
    std::vector<Record> out;
    // A list left out gives an empty vector, so a file may hold just the kinds of variable it
    // uses.
    if (!j.contains(list)) return out;
    const auto& items = content::RequireList(j, list, w, 0, 256);
    for (size_t i = 0; i < items.size(); ++i) {
        content::Where at = (w / list)[i];
        Record r;
        r.variableName = content::Require<std::string>(items[i], "variableName", at);
        if (r.variableName.empty()) throw content::ContentError(w.file, (at / "variableName").path, "is empty");
        // emplace leaves an existing entry alone, so on a repeat `it` points at the first use and
        // the message can name both places.
        auto [it, fresh] = seen.emplace(r.variableName, (at / "variableName").path);
        if (!fresh)
            throw content::ContentError(w.file, (at / "variableName").path,
                                        "repeats the key '" + r.variableName + "' of " + it->second);
        // Tested before at(), which would otherwise throw the JSON library's own exception,
        // without the file and field.
        if (!items[i].contains(defaultField)) throw content::ContentError(w.file, (at / defaultField).path, "is missing");
        if (!isKind(items[i].at(defaultField))) throw content::ContentError(w.file, (at / defaultField).path, "has the wrong type");
        read(r, items[i].at(defaultField));
        out.push_back(std::move(r));
    }
    return out;
}

}  // namespace

ServicesConfig LoadServicesConfig(const std::filesystem::path& file) {
    nlohmann::json j = content::LoadJson(file);
    content::Where w{file.filename().string(), ""};
    if (!j.is_object()) throw content::ContentError(w.file, "(file)", "must be an object");
    ServicesConfig c;
    c.remoteConfigUrl = content::Optional<std::string>(j, "remoteConfigUrl", w, "");
    c.crashReportUrl = content::Optional<std::string>(j, "crashReportUrl", w, "");
    c.connectTimeoutSeconds = RequireSeconds(j, "connectTimeoutSeconds", w, c.connectTimeoutSeconds);
    c.fetchTimeoutSeconds = RequireSeconds(j, "fetchTimeoutSeconds", w, c.fetchTimeoutSeconds);
    c.crashReportShutdownWaitSeconds = RequireSeconds(j, "crashReportShutdownWaitSeconds", w, c.crashReportShutdownWaitSeconds);
    // Read as a signed type so that -1 fails the range check; converted straight to size_t it
    // would wrap to a huge limit.
    long long maxBody = content::Optional<long long>(j, "maxBodyBytes", w, (long long)c.maxBodyBytes);
    if (maxBody < 1 || maxBody > 1024 * 1024) throw content::ContentError(w.file, "maxBodyBytes", "must be between 1 and 1048576");
    c.maxBodyBytes = size_t(maxBody);

    // One map serves all three calls, so a key given as a bool and again as a string is refused
    // too.
    std::map<std::string, std::string> seen;  // key -> where it was first given
    c.boolVariables = ReadVariables<RemoteConfigBoolVariable>(
        j, "remoteConfigBoolVariables", "defaultBoolValue", w, seen, [](const nlohmann::json& v) { return v.is_boolean(); },
        [](RemoteConfigBoolVariable& r, const nlohmann::json& v) { r.defaultBoolValue = v.get<bool>(); });
    c.numberVariables = ReadVariables<RemoteConfigNumberVariable>(
        j, "remoteConfigNumberVariables", "defaultNumberValue", w, seen, [](const nlohmann::json& v) { return v.is_number(); },
        [](RemoteConfigNumberVariable& r, const nlohmann::json& v) { r.defaultNumberValue = v.get<double>(); });
    c.stringVariables = ReadVariables<RemoteConfigStringVariable>(
        j, "remoteConfigStringVariables", "defaultStringValue", w, seen, [](const nlohmann::json& v) { return v.is_string(); },
        [](RemoteConfigStringVariable& r, const nlohmann::json& v) { r.defaultStringValue = v.get<std::string>(); });
    return c;
}

void ConfigureRemoteConfigManager(RemoteConfigManager& m, const ServicesConfig& c) {
    m.remoteConfigBoolVariables = c.boolVariables;
    m.remoteConfigNumberVariables = c.numberVariables;
    m.remoteConfigStringVariables = c.stringVariables;
    m.remoteConfig.url = RemoteConfigManager::ResolveUrl(c.remoteConfigUrl);
    m.remoteConfig.connectTimeoutSeconds = c.connectTimeoutSeconds;
    m.remoteConfig.fetchTimeoutSeconds = c.fetchTimeoutSeconds;
    m.remoteConfig.maxBodyBytes = c.maxBodyBytes;
    m.crashReportUrl = c.crashReportUrl;
    // Crash reports have no connect or send timeout of their own in the config: they reuse these
    // two values, so tuning them for remote configuration changes crash reports as well.
    m.crashReportConnectTimeoutSeconds = c.connectTimeoutSeconds;
    m.crashReportSendTimeoutSeconds = c.fetchTimeoutSeconds;
    m.crashReportShutdownWaitSeconds = c.crashReportShutdownWaitSeconds;
}
