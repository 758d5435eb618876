/*
 * Reads content files and hands out checked pieces of their JSON, throwing a ContentError that
 * names file and field for what it refuses. LoadJson takes the bytes from ReadContentFile, parses
 * them and walks the tree with CheckBounds before returning it. The Require functions here then
 * pick one field out of that tree; RequireList and RequireNode return references into it, so the
 * caller's document must outlive them.
 */
#include "game/scene/content_error.h"

#include <algorithm>
#include <fstream>
#include <sstream>

namespace content {

std::string ReadContentFile(const std::filesystem::path& path, std::uintmax_t mostBytes, bool allowEmpty) {
    const std::string file = path.string();
    std::error_code ec;
    // The error_code overload keeps a failed lookup from throwing filesystem_error; the status it
    // gives then fails one of the two checks below.
    auto status = std::filesystem::status(path, ec);
    if (!std::filesystem::exists(status)) throw ContentError(file, "(file)", "is missing");
    if (!std::filesystem::is_regular_file(status)) throw ContentError(file, "(file)", "is not a regular file");
    std::uintmax_t size = std::filesystem::file_size(path, ec);
    if (ec) throw ContentError(file, "(file)", "cannot be read");
    if (size > mostBytes) throw ContentError(file, "(file)", "is larger than " + std::to_string(mostBytes) + " bytes");
    std::ifstream in(path, std::ios::binary);
    if (!in) throw ContentError(file, "(file)", "cannot be read");
    std::string bytes(size_t(size), '\0');
    in.read(bytes.data(), std::streamsize(bytes.size()));
    // A file that shrank since its size was taken yields fewer bytes, so the unread zero padding
    // is cut off.
    bytes.resize(size_t(in.gcount()));
    if (in.peek() != std::char_traits<char>::eof()) throw ContentError(file, "(file)", "grew while it was read");
    if (bytes.empty() && !allowEmpty) throw ContentError(file, "(file)", "is empty");
    return bytes;
}

namespace {

// The first list over kMostListEntries, or the first value nested deeper than kMostDepth.
void CheckBounds(const nlohmann::json& j, const Where& at, int depth) {
    // Scalars cost no depth. The root counts as 0, so a container at depth 32 passes and one at 33
    // is refused, which also bounds this recursion.
    if (!j.is_structured()) return;
    if (depth > kMostDepth) throw ContentError(at.file, at.path.empty() ? "(file)" : at.path, "is nested too deeply");
    if (j.is_array()) {
        if (j.size() > kMostListEntries)
            throw ContentError(at.file, at.path.empty() ? "(file)" : at.path,
                               "holds more than " + std::to_string(kMostListEntries) + " entries");
        for (size_t i = 0; i < j.size(); ++i) CheckBounds(j[i], at[i], depth + 1);
    } else {
        for (auto it = j.begin(); it != j.end(); ++it) CheckBounds(it.value(), at / it.key(), depth + 1);
    }
}

}  // namespace

nlohmann::json LoadJson(const std::filesystem::path& path) {
    std::string bytes = ReadContentFile(path);
    auto j = nlohmann::json::parse(bytes, nullptr, false);  // parses without recursion, at any depth
    // With exceptions turned off, a syntax error comes back as a discarded value.
    if (j.is_discarded()) throw ContentError(path.string(), "(file)", "is not valid JSON");
    CheckBounds(j, {path.string(), ""}, 0);
    return j;
}

std::vector<float> RequireColorList(const nlohmann::json& obj, const char* field, const Where& at) {
    auto v = Require<std::vector<float>>(obj, field, at);
    bool ok = (v.size() == 3 || v.size() == 4) && std::all_of(v.begin(), v.end(), [](float x) { return x >= 0.f && x <= 1.f; });
    if (!ok) throw ContentError(at.file, (at / field).path, "needs 3 or 4 numbers in 0..1");
    // Callers can index four entries: [0.2, 0.4, 0.6] becomes [0.2, 0.4, 0.6, 1].
    if (v.size() == 3) v.push_back(1.f);
    return v;
}

const nlohmann::json& RequireList(const nlohmann::json& obj, const char* field, const Where& at, size_t least, size_t most) {
    Where w = at / field;
    if (!obj.is_object() || !obj.contains(field)) throw ContentError(w.file, w.path, "is missing");
    const auto& v = obj.at(field);
    // Both limits are inclusive.
    if (!v.is_array() || v.size() < least || v.size() > most)
        throw ContentError(w.file, w.path, "must be a list of " + std::to_string(least) + " to " + std::to_string(most) + " entries");
    return v;
}

const nlohmann::json& RequireNode(const nlohmann::json& obj, const char* field, const Where& at) {
    Where w = at / field;
    if (!obj.is_object() || !obj.contains(field)) throw ContentError(w.file, w.path, "is missing");
    const auto& v = obj.at(field);
    if (!v.is_object() && !v.is_array()) throw ContentError(w.file, w.path, "must be an object or a list");
    return v;
}

}  // namespace content
