/*
 * Wraps a save data archive in the map {data: archive} and reads it back. The archive is written
 * only when that raw is found.
 */
#include "common/endpoints/save_package.h"

#include "common/endpoints/request_text.h"
#include "common/msgpack/mp_writer.h"

namespace sr::endpoints {

wxMemoryBuffer BuildSavePackage(const wxMemoryBuffer& archive) {
    return ToBuffer(mp::PackRawMap({{"data", FromBuffer(archive)}}));
}

bool ReadSavePackage(const void* data, std::size_t size, wxMemoryBuffer& archive,
                     ReadStatus& status) {
    ReplyMap map(status);
    std::string bytes;
    // A failed Open sets code 88 and a missing "data" sets code 89. The reader stops at the first
    // of the two.
    if (!map.Open(data, size) || !map.Bytes("data", bytes)) {
        return false;
    }
    archive = ToBuffer(bytes);
    return true;
}

} // namespace sr::endpoints
