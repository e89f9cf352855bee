/*
 * Estimates, for each way of sending the picture, server time plus link time, and picks the least.
 */
#include "render/pnglevel.h"

namespace orvani::render {

std::optional<TPngSettings> PngSettingsForLink(uint64_t bytesPerSecond, int width, int height,
                                               size_t captureBytes) {
  if (bytesPerSecond == 0 || width <= 0 || height <= 0) {
    return std::nullopt;
  }
  const double megapixels = static_cast<double>(width) * static_cast<double>(height) / 1e6;
  const double linkMsPerByte = 1000.0 / static_cast<double>(bytesPerSecond);
  const double capture = static_cast<double>(captureBytes);
  double best = capture * linkMsPerByte; // passed on: no server work
  std::optional<TPngSettings> choice;
  for (const TPngCost& cost : kPngCosts) {
    // For one megapixel, a 100000-byte capture and 1000000 bytes a second, passing on takes 100 ms
    // and the first entry 8.9 + 83.6 = 92.5 ms, so it wins.
    const double ms =
        cost.MsPerMegapixel * megapixels + cost.ShareOfCapture * capture * linkMsPerByte;
    // On a tie the earlier choice stays, the one with less server work.
    if (ms < best) {
      best = ms;
      choice = cost.Settings;
    }
  }
  return choice;
}

} // namespace orvani::render
