#include "launcher/src/core/startup/skip_update.h"

#include "common/registry_store.h"
#include "common/skip_update_flag.h"

bool IsSkipUpdateValue(bool found, const wxString& value) {
    return found && value == kSkipUpdateFlag;
}

bool TakeSkipUpdateFlag() {
    wxString value;
    const bool found = ReadRegValue(kSkipUpdateFlag, value);
    // An empty text removes the value from the store. Most starts find no
    // flag, and rewriting the store (a cipher pass and two flushes) would
    // only cost them time.
    if (found) {
        WriteRegValue(kSkipUpdateFlag, wxString());
    }
    return IsSkipUpdateValue(found, value);
}
