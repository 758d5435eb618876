#include "game/data/save_system.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <vector>

#include "engine/core/log.h"

namespace game {
namespace {

SaveSystem::WriteHook& Hook() {
    static SaveSystem::WriteHook hook;
    return hook;
}

bool WriteAll(int fd, const std::vector<uint8_t>& bytes) {
    constexpr size_t kChunk = 4096;
    size_t done = 0;
    while (done < bytes.size()) {
        size_t n = std::min(kChunk, bytes.size() - done);
        ssize_t w = ::write(fd, bytes.data() + done, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += size_t(w);
        if (Hook()) Hook()(done, bytes.size());
    }
    return true;
}

void SyncDirectory(const std::filesystem::path& dir) {
    int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// A fresh name beside `path` for a file that could not be read.
std::filesystem::path AsideName(const std::filesystem::path& path) {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &tm);
    std::filesystem::path base = path;
    base += std::string(".unreadable-") + stamp;
    std::filesystem::path candidate = base;
    for (int i = 1; std::filesystem::exists(candidate); ++i) {
        candidate = base;
        candidate += "-" + std::to_string(i);
    }
    return candidate;
}

bool ReadFile(const std::string& path, std::vector<uint8_t>& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    in.seekg(0, std::ios::end);
    std::streamoff size = in.tellg();
    if (size < 0 || size_t(size) > SaveSystem::kMaxFileBytes) return false;
    in.seekg(0);
    out.resize(size_t(size));
    return bool(in.read(reinterpret_cast<char*>(out.data()), size));
}

}  // namespace

void SaveSystem::SetWriteHookForTest(WriteHook hook) { Hook() = std::move(hook); }

bool SaveSystem::FileExists(const std::string& path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

bool SaveSystem::SaveData(const SaveGame& data, const std::string& path) {
    std::vector<uint8_t> bytes = EncodeSaveGame(data);
    std::filesystem::path target(path);
    std::error_code ec;
    if (target.has_parent_path()) std::filesystem::create_directories(target.parent_path(), ec);
    std::string tmp = path + ".tmp";
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        engine::log::Error("Cannot write save file {}: {}", path, std::strerror(errno));
        return false;
    }
    bool ok = WriteAll(fd, bytes) && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    if (ok && std::rename(tmp.c_str(), path.c_str()) != 0) ok = false;
    if (!ok) {
        engine::log::Error("Cannot write save file {}: {}", path, std::strerror(errno));
        ::unlink(tmp.c_str());
        return false;
    }
    SyncDirectory(target.parent_path());
    return true;
}

std::optional<SaveGame> SaveSystem::Inspect(const std::string& path, std::string* error) {
    auto fail = [&](std::string why) -> std::optional<SaveGame> {
        if (error) *error = std::move(why);
        return std::nullopt;
    };
    if (!FileExists(path)) return fail("no such file");
    std::vector<uint8_t> bytes;
    if (!ReadFile(path, bytes)) return fail("cannot read the file (or it is too large)");
    DecodeResult first = DecodeSaveGame(bytes);
    if (first.save) return first.save;
    if (!first.wellFormed) {
        // One more attempt from where the first one stopped.
        size_t from = std::min(first.consumed, bytes.size());
        DecodeResult second = DecodeSaveGame(std::span(bytes).subspan(from));
        if (second.save) return second.save;
    }
    return fail(first.error);
}

std::optional<SaveGame> SaveSystem::LoadData(const std::string& path) {
    if (!FileExists(path)) {
        engine::log::Error("Save file not found in{}", path);
        return std::nullopt;
    }
    std::string error;
    if (auto save = Inspect(path, &error)) return save;
    std::filesystem::path aside = AsideName(path);
    std::error_code ec;
    std::filesystem::rename(path, aside, ec);
    if (ec)
        engine::log::Error("Unreadable save file {} ({}); could not move it aside: {}", path, error, ec.message());
    else
        engine::log::Error("Unreadable save file {} ({}); kept as {} and started afresh", path, error, aside.string());
    return std::nullopt;
}

}  // namespace game
