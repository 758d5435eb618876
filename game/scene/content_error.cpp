/*
 * Loads whole content documents and checks their compound fields: a caller gets a value of the
 * promised shape or a ContentError naming file and field.
 */
#include "game/scene/content_error.h"

#include <algorithm>
#include <fstream>
#include <sstream>

namespace content {

nlohmann::json LoadJson(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw ContentError(path.string(), "(file)", "cannot be read");
    std::stringstream ss;
    ss << in.rdbuf();
    // With exceptions off, a syntax error gives a discarded value, so it too can be thrown as a
    // ContentError.
    auto j = nlohmann::json::parse(ss.str(), nullptr, false);
    if (j.is_discarded()) throw ContentError(path.string(), "(file)", "is not valid JSON");
    return j;
}

std::vector<float> RequireColorList(const nlohmann::json& obj, const char* field, const Where& at) {
    auto v = Require<std::vector<float>>(obj, field, at);
    bool ok = (v.size() == 3 || v.size() == 4) && std::all_of(v.begin(), v.end(), [](float x) { return x >= 0.f && x <= 1.f; });
    if (!ok) throw ContentError(at.file, (at / field).path, "needs 3 or 4 numbers in 0..1");
    // [0.2, 0.4, 0.6] becomes [0.2, 0.4, 0.6, 1], so callers can index four channels.
    if (v.size() == 3) v.push_back(1.f);
    return v;
}

const nlohmann::json& RequireNode(const nlohmann::json& obj, const char* field, const Where& at) {
    Where w = at / field;
    if (!obj.is_object() || !obj.contains(field)) throw ContentError(w.file, w.path, "is missing");
    const auto& v = obj.at(field);
    if (!v.is_object() && !v.is_array()) throw ContentError(w.file, w.path, "must be an object or a list");
    // A reference into `obj`, so the document must outlive it.
    return v;
}

}  // namespace content
