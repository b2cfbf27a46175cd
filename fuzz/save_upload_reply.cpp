// The save data upload reply: any map counts as read; return_code is its only
// key; a well-formed reply built from the input is read with its code.
#include "common/endpoints/save_upload_message.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/reply_checks.h"

#include <algorithm>
#include <cstring>

using namespace sr::endpoints;
using sr_fuzz::Require;
using sr_fuzz::WasMissing;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    SaveUploadReply reply;
    ReadStatus status;
    sr_fuzz::ReadChecked(&ReadSaveUploadReply, sr_fuzz::ReadWhen::kAnyMap, data, size, reply,
                         status);
    Require(status.missingKeys.size() <= 1, "an upload reply has one key to miss");
    Require(!WasMissing(status, "return_code") || reply.returnCode == -1,
            "a missing return_code leaves the default");

    std::int32_t returnCode = 0;
    std::memcpy(&returnCode, data, std::min(size, sizeof returnCode));
    sr::mp::Writer good;
    good.MapHeader(1);
    good.Raw("return_code");
    good.Int(returnCode);
    Require(sr_fuzz::ReadWellFormed(&ReadSaveUploadReply, good).returnCode == returnCode,
            "a well-formed reply is read with its code");
    return 0;
}
