// Which pages are itch.io project pages.
#include "downloads/itchiourl.h"

#include <gtest/gtest.h>

namespace orvani {
namespace {

// The domain needs a dot before it and a "/" after it, in any case of letters. "notitch.io/game"
// fails for want of the dot, "maker.itch.iox/game" for want of the slash, while a creator's bare
// front page passes.
TEST(ItchIoUrlTest, CreatorPagesOnlyNotTheFrontPage) {
  const TServices services = TServices::Defaults();
  struct {
    const char* url;
    bool expected;
  } const cases[] = {
      {"https://maker.itch.io/game", true},
      {"HTTPS://MAKER.ITCH.IO/GAME", true}, // capitals
      {"https://maker.itch.io/game/devlog/1", true},
      {"https://maker.itch.io/", true},
      {"https://itch.io/", false}, // the marketplace's front page: no dot before
      {"https://itch.io/games/tag-amiga", false},
      {"https://maker.itch.io", false}, // no "/" after the domain
      {"https://maker.itch.iox/game", false},
      {"https://notitch.io/game", false},
      {"", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsItchIoUrl(c.url, services), c.expected) << c.url;
  }
}

// The configured domain replaces the default, so itch.io itself no longer matches. Its capitals
// must not matter either: "Market.Test" has to find "maker.market.test".
TEST(ItchIoUrlTest, DomainComesFromTheServicesConfiguration) {
  TServices services = TServices::Defaults();
  services.ItchDomain = "Market.Test";
  EXPECT_TRUE(IsItchIoUrl("http://maker.market.test/game", services));
  EXPECT_FALSE(IsItchIoUrl("https://maker.itch.io/game", services));
}

} // namespace
} // namespace orvani
