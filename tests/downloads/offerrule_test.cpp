// The download bar's offer rule: its order, its texts, and the pages that offer nothing.
#include "downloads/offerrule.h"

#include <gtest/gtest.h>

#include "platform/net/services.h"

namespace orvani {
namespace {

constexpr const char* kItch = "https://maker.itch.io/game";
constexpr const char* kVideo = "https://www.youtube.com/watch?v=abc";
constexpr const char* kMap = "https://www.openstreetmap.org/#map=15/52.5200/13.4050";
constexpr const char* kPlain = "https://www.example.com/dir/page.html";
constexpr const char* kFile = "https://files.example.com/pub/demo.lha";

// OfferForPage is not handed any services, so the defaults are installed globally for each test
// and reloaded after it, which keeps the page addresses above independent of local configuration.
class OfferRuleTest : public ::testing::Test {
protected:
  void SetUp() override { SetServices(TServices::Defaults()); }
  void TearDown() override { ReloadServices(); }

  // Both programs reachable; counts the questions asked.
  TOfferReach Reach(bool video = true, bool map = true) {
    // The first function answers for the video player, the second for the map viewer. They count
    // through this, so they must not outlive the fixture; the answers themselves are copied.
    return {[this, video] {
              ++videoAsked;
              return video;
            },
            [this, map] {
              ++mapAsked;
              return map;
            }};
  }
  // They start at 0 in every test, because GoogleTest builds a new fixture object for each one.
  int videoAsked = 0;
  int mapAsked = 0;
};

// The itch.io check comes before all others: the file URL passed in is ignored, and neither
// program is asked whether it is reachable.
TEST_F(OfferRuleTest, ItchIoProjectOffersItsDownloadButtonFirst) {
  // An itch.io page with a file offer and reachable programs still is an itch.io offer.
  const auto offer = OfferForPage(kItch, kFile, "application/x-lha", Reach());
  ASSERT_TRUE(offer);
  EXPECT_EQ(offer->BarText, "This seems to be a Itch.io Software");
  EXPECT_FALSE(offer->ShowDownload);
  EXPECT_TRUE(offer->ShowExtra);
  EXPECT_EQ(offer->ExtraLabel, "Download");
  EXPECT_EQ(offer->Kind, TOfferKind::ItchIo);
  EXPECT_EQ(offer->OfferedUrl, "");
  EXPECT_EQ(offer->OfferedName, "");
  EXPECT_EQ(videoAsked + mapAsked, 0);
}

TEST_F(OfferRuleTest, VideoAndMapPagesAreOfferedWhenTheirProgramIsReachable) {
  // A file URL is passed along as well, yet the video offer wins and OfferedUrl stays empty. A
  // page gets one offer, never two merged.
  auto video = OfferForPage(kVideo, kFile, "application/x-lha", Reach());
  ASSERT_TRUE(video);
  EXPECT_EQ(video->BarText, "This seems to be a YouTube Video, open it in Kinevo?");
  EXPECT_EQ(video->ExtraLabel, "Open in Kinevo");
  EXPECT_EQ(video->Kind, TOfferKind::Video);
  EXPECT_FALSE(video->ShowDownload);
  EXPECT_TRUE(video->ShowExtra);
  EXPECT_EQ(video->OfferedUrl, "");
  EXPECT_EQ(mapAsked, 0); // the map viewer is not asked about a video page

  auto map = OfferForPage(kMap, "", "", Reach());
  ASSERT_TRUE(map);
  EXPECT_EQ(map->BarText, "Open this position in MUITerravue?");
  EXPECT_EQ(map->ExtraLabel, "Open in MUITerravue");
  EXPECT_EQ(map->Kind, TOfferKind::Map);
  EXPECT_FALSE(map->ShowDownload);
}

// A program that cannot be reached does not end the search: the rule goes on to the file offer,
// and with no file URL there is no offer at all.
TEST_F(OfferRuleTest, UnreachableProgramLetsTheFileOfferThrough) {
  auto video = OfferForPage(kVideo, kFile, "application/x-lha", Reach(false, true));
  ASSERT_TRUE(video);
  EXPECT_TRUE(video->ShowDownload);
  EXPECT_FALSE(video->ShowExtra);
  EXPECT_EQ(video->OfferedUrl, kFile);
  EXPECT_FALSE(video->Kind) << "a file offer leaves the offer kind as it was";

  EXPECT_FALSE(OfferForPage(kMap, "", "", Reach(true, false)));
  EXPECT_FALSE(OfferForPage(kVideo, "", "", TOfferReach{})); // nobody to ask: unreachable
}

// The text joins the shortened file name and the type as given. Kind stays empty, so a caller has
// to test it before reading it.
TEST_F(OfferRuleTest, FileOfferNamesTheFileAndItsType) {
  auto offer = OfferForPage(kPlain, kFile, "application/x-lha", Reach());
  ASSERT_TRUE(offer);
  EXPECT_EQ(offer->BarText, "Page wants to download: demo.lha (application/x-lha)");
  EXPECT_EQ(offer->OfferedUrl, kFile);
  EXPECT_EQ(offer->OfferedName, "demo.lha");
  EXPECT_TRUE(offer->ShowDownload);
  EXPECT_FALSE(offer->ShowExtra);
  EXPECT_FALSE(offer->Kind);
  EXPECT_EQ(videoAsked + mapAsked, 0);
}

// A file offer needs a URL; a type alone is not enough. Listed types such as text/html and
// image/png are refused by comparing the whole type without regard to case.
TEST_F(OfferRuleTest, PagesThatOfferNothing) {
  EXPECT_FALSE(OfferForPage(kPlain, "", "", Reach()));
  EXPECT_FALSE(OfferForPage(kPlain, "", "application/zip", Reach()));
  EXPECT_FALSE(OfferForPage(kPlain, kFile, "text/html", Reach()));
  EXPECT_FALSE(OfferForPage(kPlain, kFile, "IMAGE/PNG", Reach()));
  // A type with parameters is no listed type, so it is offered.
  EXPECT_TRUE(OfferForPage(kPlain, kFile, "text/html; charset=utf-8", Reach()));
}

// The part after the last "/" is taken first, and only then what follows the first "=" in it. That
// is why "a=b/c.zip" gives "c.zip" and "a?x=1=2" gives "1=2".
TEST(OfferedNameTest, FromTheDownloadUrl) {
  struct {
    const char* url;
    const char* name;
  } const cases[] = {
      {"https://example.com/get.php?id=5", "5"},
      {"https://example.com/files/", ""},         // StartDownload then suggests NewFile
      {"demo.lha", "demo.lha"},                   // no "/"
      {"https://example.com/a?x=1=2", "1=2"},     // after the first "="
      {"https://example.com/a=b/c.zip", "c.zip"}, // "=" before the last "/" does not count
      {"https://example.com/0123456789012345678901234567890123456789.zip",
       "012345678901234567890123456789"}, // 40 characters and more: the first 30
  };
  for (const auto& c : cases) {
    EXPECT_EQ(OfferedNameOf(c.url), c.name) << c.url;
  }
  // This test has no fixture, so it installs the default services itself before asking for an
  // offer.
  SetServices(TServices::Defaults());
  // The name has exactly 40 characters, the shortest length that is cut, and the bar text has to
  // show the 30 that remain.
  const auto offer =
      OfferForPage("https://example.com/", "https://example.com/" + std::string(40, 'n'),
                   "application/zip", TOfferReach{});
  ASSERT_TRUE(offer);
  EXPECT_EQ(offer->BarText,
            "Page wants to download: " + std::string(30, 'n') + " (application/zip)");
  ReloadServices();
}

} // namespace
} // namespace orvani
