// What the desktop's and the page's senders share: how many reports stay, and the note of
// failed sends kept beside a report.
#include <fstream>
#include <string>

#include "engine/crash/crash_handler.h"
#include "engine/crash/report_sender.h"

namespace engine::crash {

void WriteRetryNote(const std::filesystem::path& report, const RetryNote& note) {
    std::filesystem::path path = RetryNotePath(report), tmp = path;
    tmp += ".tmp";
    {
        std::ofstream out(tmp, std::ios::trunc);
        out << "attempts " << note.attempts << "\nnext " << note.nextUnixSeconds << "\n";
        // A file that failed to open or write fails here too, before the rename, so an earlier
        // note stays in force.
        if (!out.flush()) return;
    }
    std::error_code ec;
    std::filesystem::rename(tmp, path, ec);
    if (ec) std::filesystem::remove(tmp, ec);
}

std::filesystem::path RetryNotePath(const std::filesystem::path& report) {
    std::filesystem::path p = report;
    // Appends to the name itself: "a.txt" gives "a.txt.retry", which no longer ends in ".txt", so
    // PendingReports does not take a note for a report.
    p += ".retry";
    return p;
}

RetryNote ReadRetryNote(const std::filesystem::path& report) {
    RetryNote note;
    std::ifstream in(RetryNotePath(report));
    std::string word;
    long long attempts = 0, next = 0;
    // Both labels and numbers must parse in order; otherwise the note keeps zero attempts and the
    // report counts as due. The upper bound keeps the int conversion in range.
    if (in >> word && word == "attempts" && in >> attempts && in >> word && word == "next" && in >> next && attempts > 0 &&
        attempts < 1000000) {
        note.attempts = int(attempts);
        note.nextUnixSeconds = next;
    }
    return note;
}

RetryNote AfterFailure(RetryNote note, int64_t nowUnixSeconds) {
    constexpr int64_t kFirst = 60, kMost = 24 * 3600;
    int64_t wait = kFirst;
    // With 0, 1 and 2 earlier failures the wait is 60, 240 and 960 seconds. After six it reaches
    // 245760 and is cut to 86400; stopping there also keeps the product from overflowing.
    for (int i = 1; i < note.attempts + 1 && wait < kMost; ++i) wait *= 4;
    note.attempts += 1;
    note.nextUnixSeconds = nowUnixSeconds + std::min(wait, kMost);
    return note;
}

size_t PruneReports(const std::filesystem::path& dir, size_t keep) {
    std::vector<std::filesystem::path> reports = PendingReports(dir);  // oldest first
    size_t removed = 0;
    // Adding keep instead of subtracting it avoids unsigned wrap-around when there are fewer
    // reports than keep.
    for (size_t i = 0; i + keep < reports.size(); ++i) {
        std::error_code ec;
        std::filesystem::remove(RetryNotePath(reports[i]), ec);
        if (std::filesystem::remove(reports[i], ec)) ++removed;
    }
    return removed;
}

}  // namespace engine::crash
