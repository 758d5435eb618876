#pragma once
// Reading content files: a missing or malformed field stops start-up with one line that names
// the file and the field.
#include <filesystem>
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

namespace content {

struct ContentError : std::runtime_error {
    ContentError(const std::string& file, const std::string& field, const std::string& problem)
        : std::runtime_error(file + ": field '" + field + "' " + problem), file(file), field(field) {}
    std::string file;
    std::string field;
};

// Parses a JSON content file; a missing file or bad JSON is a ContentError on field "(file)".
nlohmann::json LoadJson(const std::filesystem::path& path);

// Where a value sits, for messages: the file and a dotted path such as "maps[2].enemiesPos".
struct Where {
    std::string file;
    std::string path;
    Where operator/(const std::string& field) const { return {file, path.empty() ? field : path + "." + field}; }
    Where operator[](size_t i) const { return {file, path + "[" + std::to_string(i) + "]"}; }
};

// The field as T; throws ContentError when it is missing or of the wrong type.
template <typename T> T Require(const nlohmann::json& obj, const char* field, const Where& at) {
    Where w = at / field;
    if (!obj.is_object() || !obj.contains(field)) throw ContentError(w.file, w.path, "is missing");
    try {
        return obj.at(field).get<T>();
    } catch (const nlohmann::json::exception&) {
        throw ContentError(w.file, w.path, "has the wrong type");
    }
}

// The field as T, or `fallback` when absent; a present field of the wrong type is an error.
template <typename T> T Optional(const nlohmann::json& obj, const char* field, const Where& at, T fallback) {
    if (!obj.is_object() || !obj.contains(field)) return fallback;
    return Require<T>(obj, field, at);
}

// The sub-object or array, which must exist.
const nlohmann::json& RequireNode(const nlohmann::json& obj, const char* field, const Where& at);

}  // namespace content
