// A seekable output stream that writes straight into a wxMemoryBuffer: the
// save archive is made in the buffer that is then sent, with no copy at the
// end. Seekable like wxMemoryOutputStream, so the ZIP writer goes back to put
// each entry's sizes and CRC into its local header and writes the same bytes
// as over a memory stream (a stream it can't seek gets trailing descriptors
// instead).
#pragma once

#include <cstddef>
#include <wx/buffer.h>
#include <wx/stream.h>

class BufferOutputStream : public wxOutputStream {
public:
    // Writes from the start of `buffer`, dropping what it held; its data
    // length follows the stream's length.
    explicit BufferOutputStream(wxMemoryBuffer& buffer);

    wxFileOffset GetLength() const override { return static_cast<wxFileOffset>(length_); }
    bool IsSeekable() const override { return true; }

protected:
    std::size_t OnSysWrite(const void* data, std::size_t size) override;
    // Anywhere from the start to the end of what was written; nothing beyond.
    wxFileOffset OnSysSeek(wxFileOffset offset, wxSeekMode mode) override;
    wxFileOffset OnSysTell() const override { return static_cast<wxFileOffset>(position_); }

private:
    wxMemoryBuffer& buffer_;
    std::size_t position_ = 0;
    std::size_t length_ = 0;
};
