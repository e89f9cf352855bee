// The PNG a page picture is sent as, by the client's link speed (protocol/linkspeed.h): Chromium's
// own fast PNG, passed on without work, or the capture decoded and written again by our writer at
// a level and filter choice that cost more CPU for fewer bytes. The choice is the one that puts
// the picture on the client soonest: the server's decoding and encoding time plus the bytes'
// time on the link, both estimated from what each choice measured on a documentation-like page
// (bench/render_pnglevel_bench.cpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "render/pngwriter.h"

namespace orvani::render {

// A way of sending the picture as measured: server milliseconds per million pixels (decoding of
// the capture included) and the file's bytes as a share of Chromium's fast PNG.
struct TPngCost {
  TPngSettings Settings;
  double MsPerMegapixel = 0;
  double ShareOfCapture = 1;
};

// Our writer's choices that are best at some link speed, fastest first.
inline constexpr TPngCost kPngCosts[] = {
    {{6, TPngFilter::Sub}, 8.9, 0.836},
    {{6, TPngFilter::Adaptive}, 20.8, 0.802},
    {{12, TPngFilter::Adaptive}, 337.0, 0.739},
};

// The settings to write the picture with, or nullopt to pass Chromium's capture (captureBytes of
// width x height pixels) on as it is. Without a measured speed (0) the capture is passed on.
std::optional<TPngSettings> PngSettingsForLink(uint64_t bytesPerSecond, int width, int height,
                                               size_t captureBytes);

} // namespace orvani::render
