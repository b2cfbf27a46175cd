#include "launcher/src/ui/embedded_images.h"

#include "resources/embedded.h"

#include <wx/image.h>
#include <wx/log.h>
#include <wx/mstream.h>

namespace {

// Decoded images are plain memory (no toolkit resources), so they can live in
// function statics and outlive the toolkit at exit; the bitmaps handed out are
// made from them on each call.
wxImage Decode(const unsigned char* data, std::size_t size, wxBitmapType type, const char* what) {
    wxMemoryInputStream stream(data, size);
    wxImage image;
    if (!image.LoadFile(stream, type)) {
        // A broken build resource: the window still comes up, without the picture.
        wxLogStatus("embedded image %s could not be decoded", what);
    }
    return image;
}

wxBitmap ToBitmap(const wxImage& image) {
    return image.IsOk() ? wxBitmap(image) : wxBitmap();
}

} // namespace

wxBitmap SideBitmap() {
    static const wxImage image =
        Decode(sr_resources::side_bmp, sr_resources::side_bmp_size, wxBITMAP_TYPE_BMP, "side");
    return ToBitmap(image);
}

wxBitmap LogoBitmap() {
    static const wxImage image =
        Decode(sr_resources::logo_bmp, sr_resources::logo_bmp_size, wxBITMAP_TYPE_BMP, "logo");
    return ToBitmap(image);
}

wxIcon ConfigIcon() {
    static const wxImage image =
        Decode(sr_resources::icon_png, sr_resources::icon_png_size, wxBITMAP_TYPE_PNG, "CONFIG");
    wxIcon icon;
    if (image.IsOk()) {
        icon.CopyFromBitmap(wxBitmap(image));
    }
    return icon;
}
