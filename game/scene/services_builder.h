#pragma once
// content/services.json: the outside services' addresses and limits, and the remote
// configuration's variables with their defaults (a key at most once across the three lists).
#include <filesystem>
#include <string>
#include <vector>

#include "game/services/remote_config_manager.h"

struct ServicesConfig {
    std::string remoteConfigUrl;  // empty: remote configuration stays unavailable
    double connectTimeoutSeconds = 5.0;
    double fetchTimeoutSeconds = 10.0;
    size_t maxBodyBytes = 64 * 1024;
    std::vector<RemoteConfigBoolVariable> boolVariables;
    std::vector<RemoteConfigNumberVariable> numberVariables;
    std::vector<RemoteConfigStringVariable> stringVariables;
    std::string crashReportUrl;  // empty: crash reports stay in the data folder
    double crashReportShutdownWaitSeconds = 1.0;
};

// Throws content::ContentError naming the file and the field.
ServicesConfig LoadServicesConfig(const std::filesystem::path& file);

// Fills the manager's configured fields; the address is the command line's, else the
// environment's, else the content's.
void ConfigureRemoteConfigManager(RemoteConfigManager& m, const ServicesConfig& config);
