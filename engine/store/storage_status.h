#pragma once
// Whether progress is reaching the disk. The preference store and the save files report every
// write that failed and every write that went through again; the game shows the player what is
// wrong and a headless run ends with a failing exit code. Each kind of fault is logged once,
// with its reason, however often it happens. Main thread only.
#include <string>
#include <string_view>

namespace engine::storage {

enum class Fault { None, DiskFull, IoError, Locked, ReadOnly, Other };

// Where progress is written: each is failing or healthy on its own.
enum class Writer { Preferences, SaveFiles };

// A write by `writer` failed: `what` says what could not be done ("cannot write FILE"),
// `reason` gives the system's words.
void ReportFailure(Writer writer, Fault fault, std::string_view what, std::string_view reason);
// A write by `writer` went through: that writer is healthy again.
void ReportSuccess(Writer writer);

// Some write failed since start-up (even if later ones went through).
bool AnyFailure();
// The fault of the latest failure, healed or not (None if there was none).
Fault LastFault();
// Some writer is failing now; the fault and reason of the latest failure.
bool Failing();
Fault CurrentFault();
// What the player is told while progress cannot be saved, e.g.
// "Progress cannot be saved: the disk is full". Empty while healthy.
std::string PlayerMessage();

// The fault an errno value stands for.
Fault FaultFromErrno(int err);
// A short description of a fault ("the disk is full").
const char* Describe(Fault fault);

// For crash tools only: with VELMORA_SLOW_WRITES=MS in the environment, every write of progress
// pauses MS milliseconds (at most 5000) while it is half done: a save file between its halves
// and before its rename, a preference inside its transaction, the database backup before its
// rename. So a tool can kill the game in the middle of a save. Does nothing when unset.
void PauseInsideWrite();
bool SlowWrites();

// Back to a fresh start (tests).
void ResetForTest();

}  // namespace engine::storage
