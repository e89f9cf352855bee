// The PNG chosen by the link speed: Chromium's capture passed on where the link is fast or
// unknown, more CPU for fewer bytes as it gets slower, and the choice follows the picture's size.
#include "render/pnglevel.h"

#include <gtest/gtest.h>

#include <optional>

namespace orvani::render {
namespace {

TEST(PngLevel, TheSlowerTheLinkTheSmallerThePicture) {
  // The documentation-like page: 1182 x 791, about 178 KB as Chromium captures it.
  struct TCase {
    uint64_t BytesPerSecond;
    std::optional<TPngSettings> Expected;
  };
  const TCase cases[] = {{0, std::nullopt},                                // not measured
                         {1'000'000'000, std::nullopt},                    // loopback
                         {12'500'000, std::nullopt},                       // 100 Mbit/s
                         {1'250'000, TPngSettings{6, TPngFilter::Sub}},    // 10 Mbit/s
                         {125'000, TPngSettings{6, TPngFilter::Adaptive}}, // 1 Mbit/s
                         {31'250, TPngSettings{12, TPngFilter::Adaptive}}, // 0.25 Mbit/s
                         {1, TPngSettings{12, TPngFilter::Adaptive}}};
  for (const TCase& c : cases) {
    EXPECT_EQ(PngSettingsForLink(c.BytesPerSecond, 1182, 791, 178'506), c.Expected)
        << c.BytesPerSecond << " bytes/s";
  }
}

// The cost of the highest level grows with the pixels: on a whole tall page at 0.25 Mbit/s it no
// longer pays where a well-compressed capture leaves little to save.
TEST(PngLevel, TheCostFollowsThePictureSize) {
  EXPECT_EQ(PngSettingsForLink(31'250, 1182, 7000, 300'000),
            (TPngSettings{6, TPngFilter::Adaptive}));
  EXPECT_EQ(PngSettingsForLink(31'250, 0, 791, 178'506), std::nullopt) << "no picture size";
}

} // namespace
} // namespace orvani::render
