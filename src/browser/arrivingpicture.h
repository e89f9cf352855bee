// What the page view draws of a picture still arriving: its rows decoded so far, where the
// picture will stand, over the page shown until then; and which part of the view to update when
// more rows came, so that only the new band is drawn again.
#pragma once

#include <cstdint>

#include "browser/pagedrawplan.h"

namespace orvani {

// The picture pixels of the arriving picture to draw: the plan's source, cut to rows 0 to
// rows - 1.
TRect ArrivedSource(const TPictureDraw& plan, int32_t rows);

// The part of the view that rows fromRow to toRow - 1 of the picture cover (empty when none of
// them is in the view).
TRect ArrivedViewBand(const TPictureDraw& plan, int32_t fromRow, int32_t toRow);

} // namespace orvani
