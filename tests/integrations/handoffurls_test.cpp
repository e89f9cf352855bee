// The URL tests that decide whether a page is offered to the video player or the map viewer.
#include "integrations/handoffurls.h"

#include <gtest/gtest.h>

#include <ostream>

namespace orvani {
namespace {

struct TUrlCase {
  const char* url;
  bool expected;
};

void PrintTo(const TUrlCase& c, std::ostream* os) {
  *os << '"' << c.url << '"';
}

class YouTubeUrlTest : public ::testing::TestWithParam<TUrlCase> {};

TEST_P(YouTubeUrlTest, Classifies) {
  EXPECT_EQ(IsYouTubeUrl(GetParam().url, TServices::Defaults()), GetParam().expected)
      << GetParam().url;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, YouTubeUrlTest,
    ::testing::Values(
        TUrlCase{"https://www.youtube.com/watch?v=dQw4w9WgXcQ", true},
        // v= after other parameters.
        TUrlCase{"https://www.youtube.com/watch?list=PL1&index=2&v=dQw4w9WgXcQ", true},
        TUrlCase{"https://www.youtube.de/watch?v=abc", true}, // a national domain
        TUrlCase{"https://www.youtube.com/shorts/abc123", true},
        TUrlCase{"HTTPS://WWW.YOUTUBE.COM/WATCH?V=ABC", true},     // capitals
        TUrlCase{"https://youtu.be/dQw4w9WgXcQ", true},            // short link: any path
        TUrlCase{"https://www.youtube.com/", false},               // the start page
        TUrlCase{"https://www.youtube.com/watch?list=PL1", false}, // watch without v=
        TUrlCase{"https://www.youtube.com/results?v=abc", false},  // v= but no watch page
        // The main host wins over the short-link text: a start page that mentions youtu.be/.
        TUrlCase{"https://www.youtube.com/redirect?q=https://youtu.be/x", false},
        TUrlCase{"https://www.example.com/watch?v=abc", false}, TUrlCase{"", false}));

class MapUrlTest : public ::testing::TestWithParam<TUrlCase> {};

TEST_P(MapUrlTest, Classifies) {
  EXPECT_EQ(IsMapUrl(GetParam().url, TServices::Defaults()), GetParam().expected) << GetParam().url;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MapUrlTest,
    ::testing::Values(
        TUrlCase{"https://www.openstreetmap.org/#map=15/52.5200/13.4050", true},
        TUrlCase{"https://www.google.com/maps/@52.52,13.40,15z", true},
        TUrlCase{"https://www.google.de/maps/place/Berlin/@52.52,13.40,15z", true},
        TUrlCase{"HTTPS://WWW.GOOGLE.COM/MAPS/@52.52,13.40,15Z", true},
        TUrlCase{"https://www.google.com/maps/place/Berlin", false}, // "/maps/" without "@"
        TUrlCase{"https://www.google.com/search?q=@maps", false},    // "@" without "/maps/"
        TUrlCase{"https://www.openstreetmap.org/way/123", false},    // no "#map="
        TUrlCase{"https://maps.example.com/#map=15/52.5/13.4", false}, TUrlCase{"", false}));

TEST(HandoffUrlsTest, HostTextsComeFromTheServicesConfiguration) {
  TServices services = TServices::Defaults();
  services.YouTubeHostText = "video.test.";
  services.YouTubeShortHostText = "VID.TEST/"; // compared without regard to case as well
  services.GoogleHostText = "maps.test";
  services.OpenStreetMapHostText = "osm.test";
  EXPECT_TRUE(IsYouTubeUrl("http://video.test.net/watch?v=1", services));
  EXPECT_TRUE(IsYouTubeUrl("http://vid.test/abc", services));
  EXPECT_FALSE(IsYouTubeUrl("https://www.youtube.com/watch?v=1", services));
  EXPECT_TRUE(IsMapUrl("http://maps.test/maps/@1,2,3z", services));
  EXPECT_TRUE(IsMapUrl("http://osm.test/#map=1/2/3", services));
  EXPECT_FALSE(IsMapUrl("https://www.openstreetmap.org/#map=1/2/3", services));
}

} // namespace
} // namespace orvani
