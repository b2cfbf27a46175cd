// Every identifier of the toolkit events that the programs' workers and timers
// send to their owners, in one list so that no two can collide. A worker wakes
// its owner with a wxEVT_THREAD event of its job's identifier for each notice
// it posts (see OwnerLink); the timers are the main window's.
#pragma once

namespace sr::events {

constexpr int kVersionCheck = 6000;     // version check worker
constexpr int kSignIn = 6001;           // sign-in worker
constexpr int kDownloadProgress = 6003; // patch download: bytes so far
constexpr int kDownloadEnd = 6004;      // patch download: outcome
constexpr int kSaveUpload = 6005;       // cloud save data: upload
constexpr int kSaveDownload = 6006;     // cloud save data: download
constexpr int kSaveList = 6007;         // cloud save data: list
constexpr int kTakeOver = 6008;         // the take-over of an earlier title's save data
constexpr int kHandshake = 6009;        // the game's service name hand-shake
constexpr int kIpcCheckTimer = 6010;    // timer: the game's liveness check
constexpr int kCloseTimer = 6011;       // timer: delayed close after the game's conversation
constexpr int kElevatedUpdate = 6012;   // the updater run with an administrator's rights

} // namespace sr::events
