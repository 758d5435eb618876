#include "game/scene/content_error.h"

#include <fstream>
#include <sstream>

namespace content {

nlohmann::json LoadJson(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw ContentError(path.string(), "(file)", "cannot be read");
    std::stringstream ss;
    ss << in.rdbuf();
    auto j = nlohmann::json::parse(ss.str(), nullptr, false);
    if (j.is_discarded()) throw ContentError(path.string(), "(file)", "is not valid JSON");
    return j;
}

const nlohmann::json& RequireNode(const nlohmann::json& obj, const char* field, const Where& at) {
    Where w = at / field;
    if (!obj.is_object() || !obj.contains(field)) throw ContentError(w.file, w.path, "is missing");
    const auto& v = obj.at(field);
    if (!v.is_object() && !v.is_array()) throw ContentError(w.file, w.path, "must be an object or a list");
    return v;
}

}  // namespace content
