// IFF ILBM writing: FORM ILBM with BMHD, CMAP and a ByteRun1-packed BODY, as few bit planes as
// the palette needs (1 to 8).
#pragma once

#include "render/quantiser.h"

#include <string>

namespace orvani::render {

// Bit planes for a palette of that many colours: 216 colours take 8 planes, 16 take 4.
int IlbmPlanesFor(size_t paletteSize);

// The indexed picture as an ILBM file; the CMAP is padded with black to 2^planes entries.
// Throws std::runtime_error when it cannot be written (larger than 65535 either way).
std::string WriteIlbm(const TIndexedPicture& picture);

} // namespace orvani::render
