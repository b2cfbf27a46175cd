/*
 * Grows the referenced buffer on demand and keeps the write position apart from the written
 * length, so seeking back to patch earlier bytes never shortens the data.
 */
#include "launcher/src/core/savedata/buffer_output_stream.h"

#include <algorithm>
#include <cstring>

namespace {

// The first allocation; later ones double, so the buffer is moved a few
// times in all. Room reserved but not yet written takes no memory.
constexpr std::size_t kFirstSize = 64 * 1024;

} // namespace

BufferOutputStream::BufferOutputStream(wxMemoryBuffer& buffer) : buffer_(buffer) {
    // Only the data length is cleared here; the existing allocation is left as it was.
    buffer_.SetDataLen(0);
}

std::size_t BufferOutputStream::OnSysWrite(const void* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const std::size_t end = position_ + size;
    // If position_ + size wraps past the largest size_t, this is a write error rather than a tiny
    // write.
    if (end < position_) {
        m_lasterror = wxSTREAM_WRITE_ERROR;
        return 0;
    }
    if (end > buffer_.GetBufSize()) {
        // A first write of 100 bytes into an empty buffer gives max(100, 0, 65536), that is 64
        // KiB. A later write ending at byte 70000 then gives 128 KiB.
        buffer_.SetBufSize(std::max({end, buffer_.GetBufSize() * 2, kFirstSize}));
    }
    std::memcpy(static_cast<char*>(buffer_.GetData()) + position_, data, size);
    position_ = end;
    // A write after seeking back overwrites bytes in place and leaves length_ and the data length
    // unchanged.
    if (end > length_) {
        length_ = end;
        buffer_.SetDataLen(length_);
    }
    return size;
}

wxFileOffset BufferOutputStream::OnSysSeek(wxFileOffset offset, wxSeekMode mode) {
    wxFileOffset base = 0;
    switch (mode) {
    case wxFromStart:
        break;
    case wxFromCurrent:
        base = static_cast<wxFileOffset>(position_);
        break;
    case wxFromEnd:
        base = static_cast<wxFileOffset>(length_);
        break;
    }
    const wxFileOffset target = base + offset;
    // With 100 bytes written, wxFromEnd with -4 gives 96. Any target past 100 is refused, so
    // position_ can never open a gap of unwritten bytes.
    if (target < 0 || target > static_cast<wxFileOffset>(length_)) {
        return wxInvalidOffset;
    }
    position_ = static_cast<std::size_t>(target);
    return target;
}
