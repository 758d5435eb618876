#pragma once
// Reading content files: a missing or malformed field stops start-up with one line that names
// the file and the field.
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <sstream>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

namespace content {

struct ContentError : std::runtime_error {
    ContentError(const std::string& file, const std::string& field, const std::string& problem)
        : std::runtime_error(file + ": field '" + field + "' " + problem), file(file), field(field) {}
    std::string file;
    std::string field;
};

// Bounds of every content file: no file the game reads comes near them, and anything past them
// is refused before it can cost memory or time.
constexpr std::uintmax_t kMostFileBytes = 4 * 1024 * 1024;
constexpr size_t kMostListEntries = 10000;  // in any list of any JSON content file
constexpr int kMostDepth = 32;              // lists and objects inside one another

// The file's bytes, when it is a regular file of at most `mostBytes`; otherwise a ContentError
// on field "(file)" that says why (missing, not a file, empty when `allowEmpty` is false, too big).
std::string ReadContentFile(const std::filesystem::path& path, std::uintmax_t mostBytes = kMostFileBytes,
                            bool allowEmpty = false);

// Parses a JSON content file; a missing file, one over the bounds above or bad JSON is a
// ContentError: on field "(file)", or on the list that is too long.
nlohmann::json LoadJson(const std::filesystem::path& path);

// Where a value sits, for messages: the file and a dotted path such as "maps[2].enemiesPos".
struct Where {
    std::string file;
    std::string path;
    Where operator/(const std::string& field) const { return {file, path.empty() ? field : path + "." + field}; }
    Where operator[](size_t i) const { return {file, path + "[" + std::to_string(i) + "]"}; }
};

// Numbers read from content are strict: a whole number for an integer field, finite and within
// +-1e6 for a decimal one (no configured value comes near), never a boolean or a string.
constexpr double kLargestNumber = 1e6;

template <typename T> constexpr bool kIsNumber = std::is_arithmetic_v<T> && !std::is_same_v<T, bool>;
template <typename T> struct IsNumberList : std::false_type {};
template <typename E> struct IsNumberList<std::vector<E>> : std::bool_constant<kIsNumber<E>> {};

// The value as the number type T; false when it is not a number of that kind or does not fit.
template <typename T> bool NumberAs(const nlohmann::json& v, T& out) {
    if (!v.is_number()) return false;
    if constexpr (std::is_integral_v<T>) {
        if (v.is_number_float()) return false;
        if (v.is_number_unsigned()) {
            auto u = v.get<uint64_t>();
            if (u > uint64_t(std::numeric_limits<T>::max())) return false;
            out = T(u);
            return true;
        }
        auto i = v.get<int64_t>();
        if (i < int64_t(std::numeric_limits<T>::lowest()) ||
            (i > 0 && uint64_t(i) > uint64_t(std::numeric_limits<T>::max())))
            return false;
        out = T(i);
        return true;
    } else {
        double d = v.get<double>();
        if (!std::isfinite(d) || std::abs(d) > kLargestNumber) return false;
        out = T(d);
        return true;
    }
}

// The field as T; throws ContentError when it is missing or of the wrong type (numbers as above,
// and lists of numbers element by element).
template <typename T> T Require(const nlohmann::json& obj, const char* field, const Where& at) {
    Where w = at / field;
    if (!obj.is_object() || !obj.contains(field)) throw ContentError(w.file, w.path, "is missing");
    const auto& v = obj.at(field);
    if constexpr (kIsNumber<T>) {
        T out{};
        if (!v.is_number()) throw ContentError(w.file, w.path, "has the wrong type");
        if (!NumberAs(v, out))
            throw ContentError(w.file, w.path, std::is_integral_v<T> && v.is_number_float() ? "must be a whole number"
                                                                                                : "is out of range");
        return out;
    } else if constexpr (IsNumberList<T>::value) {
        if (!v.is_array()) throw ContentError(w.file, w.path, "has the wrong type");
        T out;
        for (const auto& e : v) {
            typename T::value_type x{};
            if (!NumberAs(e, x)) throw ContentError(w.file, w.path, "must be a list of numbers in range");
            out.push_back(x);
        }
        return out;
    } else {
        try {
            return v.get<T>();
        } catch (const nlohmann::json::exception&) {
            throw ContentError(w.file, w.path, "has the wrong type");
        }
    }
}

// The field as T, or `fallback` when absent; a present field of the wrong type is an error.
template <typename T> T Optional(const nlohmann::json& obj, const char* field, const Where& at, T fallback) {
    if (!obj.is_object() || !obj.contains(field)) return fallback;
    return Require<T>(obj, field, at);
}

// A number in [lo, hi].
template <typename T> T RequireIn(const nlohmann::json& obj, const char* field, const Where& at, T lo, T hi) {
    T v = Require<T>(obj, field, at);
    if (!(v >= lo && v <= hi)) {
        auto text = [](T x) {
            std::ostringstream s;
            s << x;
            return s.str();
        };
        throw ContentError(at.file, (at / field).path, "must lie in " + text(lo) + ".." + text(hi) + " (is " + text(v) + ")");
    }
    return v;
}

template <typename T> T OptionalIn(const nlohmann::json& obj, const char* field, const Where& at, T fallback, T lo, T hi) {
    if (!obj.is_object() || !obj.contains(field)) return fallback;
    return RequireIn<T>(obj, field, at, lo, hi);
}

// A colour given as a list of 3 or 4 numbers in 0..1 (red, green, blue, optional alpha).
std::vector<float> RequireColorList(const nlohmann::json& obj, const char* field, const Where& at);

// The sub-object or array, which must exist.
const nlohmann::json& RequireNode(const nlohmann::json& obj, const char* field, const Where& at);

// The list, which must exist and hold `least` to `most` entries.
const nlohmann::json& RequireList(const nlohmann::json& obj, const char* field, const Where& at, size_t least, size_t most);

}  // namespace content
