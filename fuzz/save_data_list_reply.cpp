// The save data list reply: any map counts as read (the caller judges the
// values), and only a first list element with a time of 1 or more means that
// the service holds save data.
#include "common/endpoints/save_data_list_message.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/reply_checks.h"

using namespace sr::endpoints;
using sr_fuzz::Require;
using sr_fuzz::WasMissing;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    SaveDataListReply reply;
    ReadStatus status;
    sr_fuzz::ReadChecked(&ReadSaveDataListReply, sr_fuzz::ReadWhen::kAnyMap, data, size, reply,
                         status);
    Require(!WasMissing(status, "return_code") || reply.returnCode == -1,
            "a missing return_code leaves the default");
    Require(!WasMissing(status, "save_data") || reply.updatedAt == 0,
            "a missing save_data leaves the time at its default");
    Require(reply.HasSaveData() == (reply.updatedAt >= 1), "save data means a time of 1 or more");
    return 0;
}
