/*
 * Keeps one record, shared by the whole process, of whether the preference store and the save
 * files are getting written. A writer calls ReportFailure or ReportSuccess after each attempt, and
 * the query functions read that record to build the exit status and the player's message. Failing
 * flags are kept per writer, while the fault and reason are those of the latest failure of either
 * one. The record is not locked, so calls must stay on one thread.
 */
#include "engine/store/storage_status.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <set>
#include <thread>

#include "engine/core/log.h"

namespace engine::storage {
namespace {

struct State {
    bool failing[2] = {false, false};
    bool any = false;
    Fault fault = Fault::None;
    std::string reason;
    std::set<std::pair<int, int>> logged;  // (writer, fault) already logged
};

State& S() {
    static State s;
    return s;
}

const char* WriterName(Writer w) { return w == Writer::Preferences ? "preferences" : "save files"; }

}  // namespace

static int SlowWriteMs() {
    // The variable is read once, at first use, so later changes to the environment have no effect.
    // Text without a leading number counts as 0, and 9000 becomes 5000.
    static const int ms = [] {
        const char* v = std::getenv("VELMORA_SLOW_WRITES");
        int n = v ? std::atoi(v) : 0;
        return n < 0 ? 0 : n > 5000 ? 5000 : n;
    }();
    return ms;
}

bool SlowWrites() { return SlowWriteMs() > 0; }

void PauseInsideWrite() {
    if (int ms = SlowWriteMs()) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void ReportFailure(Writer writer, Fault fault, std::string_view what, std::string_view reason) {
    State& s = S();
    s.failing[int(writer)] = true;
    s.any = true;
    s.fault = fault;
    s.reason = std::string(reason);
    // The insertion succeeds only for a new pair of writer and fault. ReportSuccess leaves the set
    // alone, so a fault that heals and comes back is not logged again.
    if (s.logged.emplace(int(writer), int(fault)).second)
        log::Error("Progress is not being saved ({}): {}: {} ({}); further failures of this kind are not logged",
                   WriterName(writer), what, Describe(fault), reason);
}

void ReportSuccess(Writer writer) {
    State& s = S();
    // Returning here for a healthy writer limits the log line to the change from failing to
    // healthy.
    if (!s.failing[int(writer)]) return;
    s.failing[int(writer)] = false;
    log::Info("Progress is being saved again ({})", WriterName(writer));
}

bool AnyFailure() { return S().any; }
Fault LastFault() { return S().fault; }
bool Failing() { return S().failing[0] || S().failing[1]; }
Fault CurrentFault() { return Failing() ? S().fault : Fault::None; }

std::string PlayerMessage() {
    if (!Failing()) return {};
    Fault f = S().fault;
    // Fault::Other has only a general description, so the reported reason is shown instead.
    std::string why = f == Fault::Other ? S().reason : Describe(f);
    return "Progress cannot be saved: " + why;
}

Fault FaultFromErrno(int err) {
    switch (err) {
        case ENOSPC:
        case EDQUOT: return Fault::DiskFull;
        case EIO: return Fault::IoError;
        case EROFS:
        case EACCES:
        case EPERM: return Fault::ReadOnly;
        case EWOULDBLOCK: return Fault::Locked;
        default: return Fault::Other;
    }
}

const char* Describe(Fault fault) {
    switch (fault) {
        case Fault::None: return "no fault";
        case Fault::DiskFull: return "the disk is full";
        case Fault::IoError: return "the disk reports an input/output error";
        case Fault::Locked: return "another program holds the preference database";
        case Fault::ReadOnly: return "the data folder cannot be written";
        case Fault::Other: return "the data folder cannot be written";
    }
    return "unknown fault";
}

void ResetForTest() { S() = State{}; }

}  // namespace engine::storage
