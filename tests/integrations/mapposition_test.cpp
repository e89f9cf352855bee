// The map position of Google Maps and OpenStreetMap URLs and the "goto" command made from it.
#include "integrations/mapposition.h"

#include <gtest/gtest.h>

namespace orvani {
namespace {

TEST(MapPosition, GotoCommandsOfMapUrls) {
  struct TCase {
    const char* url;
    const char* command; // nullptr: no position
  };
  const TCase cases[] = {
      {"https://www.openstreetmap.org/#map=15/52.5200/13.4050", "goto 52.5200 13.4050 15"},
      {"https://www.openstreetmap.org/way/1#map=15//52.52//13.40/", "goto 52.52 13.40 15"},
      {"https://www.openstreetmap.org/#map=15/52.52", nullptr}, // two pieces
      {"https://www.openstreetmap.org/#map=1/2/3/4", nullptr},  // four pieces
      {"https://www.google.com/maps/@52.52,13.40,15z", "goto 52.52 13.40 14"},
      {"https://www.google.de/maps/place/X/@52.52,13.40,15.5z/data=x", "goto 52.52 13.40 "},
      {"https://www.google.com/maps/@52.52,13.40,0z", "goto 52.52 13.40 "},
      {"https://www.google.com/maps/@52.52,13.40,1z", "goto 52.52 13.40 0"},
      {"https://www.google.com/maps/@52.52,13.40,15", nullptr}, // no "z"
      {"https://www.google.com/maps/place/Berlin", nullptr},    // no "@"
      {"https://www.google.com/search?q=@52,13,4z", nullptr},   // no "/maps/"
      // Both forms: Google's values win.
      {"https://www.google.com/maps/@1,2,3z#x=https://www.openstreetmap.org/#map=9/8/7",
       "goto 1 2 2"},
      // Google without an integer zoom keeps the OpenStreetMap zoom.
      {"https://www.google.com/maps/@1,2,3.5z#https://www.openstreetmap.org/#map=9/8/7",
       "goto 1 2 9"},
      // The tests read the URL as it stands: capitals do not match the host texts.
      {"https://WWW.OPENSTREETMAP.ORG/#map=15/52.5/13.4", nullptr},
      {"https://www.example.com/#map=15/52.5/13.4", nullptr},
  };
  for (const TCase& c : cases) {
    const auto position = MapPositionOf(c.url, TServices());
    if (c.command == nullptr) {
      EXPECT_FALSE(position) << c.url;
    } else {
      ASSERT_TRUE(position) << c.url;
      EXPECT_EQ(MapGotoCommand(*position), c.command) << c.url;
    }
  }
}

TEST(MapPosition, HostTextsComeFromTheServices) {
  TServices services;
  services.OpenStreetMapHostText = "osm.test";
  EXPECT_TRUE(MapPositionOf("http://osm.test/#map=3/1/2", services));
  EXPECT_FALSE(MapPositionOf("https://www.openstreetmap.org/#map=3/1/2", services));
}

} // namespace
} // namespace orvani
