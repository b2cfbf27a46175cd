// The save data package: the map {data: <archive>} that the upload sends as
// its body and the download returns as its body, around the save data archive.
#pragma once

#include "common/endpoints/reply_map.h"

#include <cstddef>
#include <wx/buffer.h>

namespace sr::endpoints {

wxMemoryBuffer BuildSavePackage(const wxMemoryBuffer& archive);

// Reads the archive out of a package: code 88 when the bytes aren't one
// MessagePack map, 89 when it has no raw "data". False in both cases, and
// `archive` is then left alone.
bool ReadSavePackage(const void* data, std::size_t size, wxMemoryBuffer& archive,
                     ReadStatus& status);

} // namespace sr::endpoints
