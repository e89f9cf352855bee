// The page picture a client asked for, made from Chromium's capture: Chromium's own PNG or JPEG
// passed on, a PNG written again smaller for a slow link, or a GIF or IFF ILBM picture in the asked
// colours.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "render/clienttabs.h"
#include "render/pagerequest.h"

namespace orvani::render {

struct TPagePicture {
  TStoredPicture Picture; // named, typed and filled
  int Width = 0;
  int Height = 0;
  // When the capture had been decoded (the capture's end when it was passed on as it came).
  std::chrono::steady_clock::time_point Decoded;
};

// capture: Chromium's PNG, or its JPEG when settings ask for JPEG; linkSpeed: the client's
// measured bytes per second, 0 when it gave none.
TPagePicture MakePagePicture(std::string capture, const TPageRequest& settings, uint64_t linkSpeed);

} // namespace orvani::render
