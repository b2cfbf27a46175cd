// The process-wide application error state: one code and one text. Whoever
// fails last writes it; the window code shows the code as "ERROR : 0x%x".
// Workers write it and the GUI thread reads it, so access is locked.
#pragma once

#include <wx/string.h>

namespace sr {

// The codes the programs record.
enum AppErrorCode : int {
    kErrNone = 0,
    kErrVersionMissing = 0x51,        // 81 installed version missing
    kErrInstallFileMissing = 0x52,    // 82 installation file or game executable missing
    kErrExecutableDamaged = 0x54,     // 84 executable reported damaged (updater)
    kErrThreadNotCreated = 0x55,      // 85 worker thread not created
    kErrHostNotResolved = 0x56,       // 86 service host not resolved
    kErrRequestFailed = 0x57,         // 87 request failed
    kErrReplyNotMsgpack = 0x58,       // 88 reply not MessagePack
    kErrReplyKeyMissing = 0x59,       // 89 required reply key missing
    kErrSaveFolderMissing = 0x5a,     // 90 save folder missing
    kErrDigestMismatch = 0x60,        // 96 downloaded data doesn't match its digest
    kErrUpdateInterrupted = 0x61,     // 97 update interrupted
};

void SetAppError(int code, const wxString& text);
int GetAppErrorCode();
wxString GetAppErrorText();

}  // namespace sr
