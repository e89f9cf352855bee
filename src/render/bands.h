// Work on a picture in bands of its rows or pixels on a few threads: a page is millions of pixels,
// and each band's result is merged exactly by the caller. Small pictures take one band.
#pragma once

#include <algorithm>
#include <cstddef>
#include <thread>
#include <vector>

namespace orvani::render {

inline constexpr size_t kBandsMax = 4;
inline constexpr size_t kPixelsPerBandMin = 1 << 18;

// Bands for a picture of that many pixels: one per 2^18 pixels, at most four and at most the
// machine's cores.
inline size_t BandCount(size_t pixels) {
  const size_t cores = std::max(1u, std::thread::hardware_concurrency());
  return std::clamp<size_t>(pixels / kPixelsPerBandMin, 1, std::min(kBandsMax, cores));
}

// Runs work(band, begin, end) for each band of [0, count), the last band on this thread.
template <typename F> void ForBands(size_t count, size_t bands, F&& work) {
  std::vector<std::thread> threads;
  for (size_t b = 0; b + 1 < bands; ++b) {
    threads.emplace_back([&, b] { work(b, count * b / bands, count * (b + 1) / bands); });
  }
  work(bands - 1, count * (bands - 1) / bands, count);
  for (std::thread& t : threads) {
    t.join();
  }
}

} // namespace orvani::render
