// The pictures built into the launcher: the main window's side image and logo
// and the window icon. Each is decoded once per process, on first use, and kept
// for the rest of the run. GUI thread only; the image handlers must be
// initialised (wxInitAllImageHandlers) before the first call.
#pragma once

#include <wx/bitmap.h>
#include <wx/icon.h>

// Side image, 300 x 425 pixels.
wxBitmap SideBitmap();
// Logo, 140 x 32 pixels.
wxBitmap LogoBitmap();
// The program's icon resource "CONFIG".
wxIcon ConfigIcon();
