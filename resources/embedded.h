// Bytes of the pictures built into the programs (see resources/CMakeLists.txt).
#pragma once

#include <cstddef>

namespace sr_resources {

extern const unsigned char side_bmp[];  // 300 x 425, 24-bit Windows bitmap
extern const std::size_t side_bmp_size;
extern const unsigned char logo_bmp[];  // 140 x 32, 24-bit Windows bitmap
extern const std::size_t logo_bmp_size;
extern const unsigned char icon_png[];  // the window icon "CONFIG"
extern const std::size_t icon_png_size;

}  // namespace sr_resources
