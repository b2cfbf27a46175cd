#include "launcher/src/core/startup/skip_update.h"

#include "common/registry_store.h"

namespace {

const char kSkipUpdateName[] = "SkipUpdate";

} // namespace

bool IsSkipUpdateValue(bool found, const wxString& value) {
    return found && value == kSkipUpdateName;
}

bool TakeSkipUpdateFlag() {
    wxString value;
    const bool found = ReadRegValue(kSkipUpdateName, value);
    // An empty text removes the value from the store. Most starts find no
    // flag, and rewriting the store (a cipher pass and two flushes) would
    // only cost them time.
    if (found) {
        WriteRegValue(kSkipUpdateName, wxString());
    }
    return IsSkipUpdateValue(found, value);
}
