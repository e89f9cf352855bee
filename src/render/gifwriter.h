// GIF writing: one frame covering the screen, the picture's palette padded to a power of two as
// the global colour table, the indexes coded by our LZW encoder.
#pragma once

#include "render/quantiser.h"

#include <string>

namespace orvani::render {

// The indexed picture as a GIF. Throws std::runtime_error when it cannot be written (no pixels,
// or larger than 65535 either way).
std::string WriteGif(const TIndexedPicture& picture);

} // namespace orvani::render
