// The process-wide application error state: one code and one text. Whoever
// fails last writes it; the window code shows the code as "ERROR : 0x%x".
// Workers write it and the GUI thread reads it, so access is locked.
#pragma once

#include <wx/string.h>

namespace sr {

// The codes the programs record. They travel as plain integers (the error
// state, the workers' notices, the messages' "ERROR : 0x%x"), so they are
// constants rather than an enumeration.
constexpr int kErrNone = 0;
constexpr int kErrVersionMissing = 0x51;     // 81 installed version missing
constexpr int kErrInstallFileMissing = 0x52; // 82 installation file or game executable missing
constexpr int kErrExecutableDamaged = 0x54;  // 84 executable reported damaged (updater)
constexpr int kErrThreadNotCreated = 0x55;   // 85 worker thread not created
constexpr int kErrHostNotResolved = 0x56;    // 86 service host not resolved
constexpr int kErrRequestFailed = 0x57;      // 87 request failed
constexpr int kErrReplyNotMsgpack = 0x58;    // 88 reply not MessagePack
constexpr int kErrReplyKeyMissing = 0x59;    // 89 required reply key missing
constexpr int kErrSaveFolderMissing = 0x5a;  // 90 save folder missing
constexpr int kErrDigestMismatch = 0x60;     // 96 downloaded data doesn't match its digest
constexpr int kErrUpdateInterrupted = 0x61;  // 97 update interrupted
constexpr int kErrBadPatchUrl = 0x62;        // 98 patch URL not valid
constexpr int kErrPatchNotOpened = 0x63;     // 99 patch download could not be opened
constexpr int kErrPatchIncomplete = 0x64;    // 100 bytes received differ from the announced size
constexpr int kErrPatchNotSaved = 0x65;      // 101 saved patch not there after the move
constexpr int kErrPatchDigest = 0x66;        // 102 saved patch's digest differs from the expected

void SetAppError(int code, const wxString& text);
int GetAppErrorCode();
wxString GetAppErrorText();

} // namespace sr
