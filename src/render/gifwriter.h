// GIF writing through giflib: one frame, the picture's palette padded to a power of two.
#pragma once

#include "render/quantiser.h"

#include <string>

namespace orvani::render {

// The indexed picture as a GIF. Takes the picture by value because giflib masks each row in
// place. Throws std::runtime_error when it cannot be written (larger than 65535 either way).
std::string WriteGif(TIndexedPicture picture);

} // namespace orvani::render
