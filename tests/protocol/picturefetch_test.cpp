// The picture GET with the extensions of our own server: against a server that gives no ETags
// the requests stay as they always were; an ETag is sent back as "If-None-Match" and a 304 keeps
// the picture; a delta only after the server's sign, and one that does not apply is refused and
// the whole picture fetched.
#include "protocol/picturefetch.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <fstream>
#include <iterator>

#include "platform/os/drawers.h"
#include "platform/os/guiqueue.h"
#include "protocol/linkspeed.h"
#include "protocol/pagedata.h"
#include "protocol/picturearrival.h"
#include "support/fetchharness.h"
#include "support/picturewriters.h"
#include "support/wrpserverdouble.h"

namespace orvani {
namespace {

std::unique_ptr<TPageData> PageRequest() {
  auto rec = std::make_unique<TPageData>();
  rec->FormSettings = {{"url", "https://example.com/"},
                       {"w", "64"},
                       {"h", "48"},
                       {"mh", "48"},
                       {"z", "1.0"},
                       {"t", "png"},
                       {"c", "256"},
                       {"lang", "en"}};
  return rec;
}

std::string Png(uint32_t colour) {
  test::TRgbaImage image;
  image.Width = 40;
  image.Height = 30;
  image.Pixels.assign(40 * 30, colour);
  const std::vector<uint8_t> bytes = test::EncodePng(image, test::TPngKind::Rgb);
  return std::string(bytes.begin(), bytes.end());
}

std::string FileOf(const TPageData& rec) {
  std::ifstream in(ResolvePath(rec.ImageFile), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class PictureFetchTest : public ::testing::Test {
protected:
  void SetUp() override {
    ForgetKnownPicture();
    LinkMeter().Forget();
  }
  void TearDown() override {
    ForgetKnownPicture();
    LinkMeter().Forget();
  }

  std::unique_ptr<TPageData> Fetch() {
    auto rec = PageRequest();
    test::TFetchResult result = harness_.Fetch(*rec);
    EXPECT_TRUE(result.Success) << result.ErrorText;
    change_ = result.PictureChange;
    return rec;
  }

  test::TFetchHarness harness_;
  TPictureChange change_; // of the last fetch
};

TEST_F(PictureFetchTest, AnotherWrpServerGetsTodaysRequestsByteForByte) {
  test::TWrpServerDouble server;
  test::TFetchHarness::UseServer(server.BaseUrl(), "secret");
  server.Configure([](test::TWrpDoubleConfig& c) { c.Token = "secret"; });
  auto first = Fetch();
  auto second = Fetch();
  const auto pages = server.RequestsTo("/");
  const auto pictures = server.RequestsTo("/img/");
  ASSERT_EQ(pictures.size(), 2u);
  EXPECT_EQ(pictures[0].Headers, pictures[1].Headers);
  EXPECT_EQ(pictures[1].HeaderCount("If-None-Match"), 0);
  EXPECT_EQ(pictures[1].HeaderCount(kDeltaHeader), 0);
  std::vector<test::TRecordedRequest> posts;
  for (const auto& r : pages) {
    if (r.Method == "POST") {
      posts.push_back(r);
    }
  }
  ASSERT_EQ(posts.size(), 2u);
  EXPECT_EQ(posts[0].Headers, posts[1].Headers);
  EXPECT_EQ(posts[0].Body, posts[1].Body);
  EXPECT_TRUE(second->PictureObject);
}

constexpr const char* kPageHtml =
    "<html><head><title>WRP T</title></head><body><img src=\"/img/p.png\">"
    "<a href=\"/map/m.map\">m</a></body></html>";

// A page answer with the picture inline: the header's value and the bytes after the HTML.
test::TScriptedAnswer InlinePage(const std::string& header, const std::string& bytes = "") {
  test::TScriptedAnswer a = test::TScriptedAnswer::Text(kPageHtml + bytes, "text/html");
  a.Headers.push_back({kInlineHeader, header});
  return a;
}

// A server of our own kind, scripted: each picture GET takes the next answer, and each page
// request the next of pages (then a plain page answer).
class TScriptedPictures {
public:
  explicit TScriptedPictures(std::vector<test::TScriptedAnswer> pictures,
                             std::vector<test::TScriptedAnswer> pages = {})
      : pictures_(std::move(pictures)), pages_(std::move(pages)) {
    server_.SetHandler([this](const test::TRecordedRequest& r) {
      if (r.Method == "POST") {
        const size_t n = posted_++;
        return n < pages_.size() ? pages_[n] : test::TScriptedAnswer::Text(kPageHtml, "text/html");
      }
      const size_t n = asked_++;
      return n < pictures_.size() ? pictures_[n]
                                  : test::TScriptedAnswer::WithStatus(404, "Not Found");
    });
    test::TFetchHarness::UseServer(server_.Url(""), "");
  }
  std::vector<test::TRecordedRequest> Posts() const {
    std::vector<test::TRecordedRequest> posts;
    for (const test::TRecordedRequest& r : server_.Requests()) {
      if (r.Method == "POST") {
        posts.push_back(r);
      }
    }
    return posts;
  }
  std::vector<test::TRecordedRequest> Pictures() const {
    std::vector<test::TRecordedRequest> gets;
    for (const test::TRecordedRequest& r : server_.Requests()) {
      if (r.Path.starts_with("/img/")) {
        gets.push_back(r);
      }
    }
    return gets;
  }

private:
  test::TTestServer server_;
  std::vector<test::TScriptedAnswer> pictures_;
  std::vector<test::TScriptedAnswer> pages_;
  std::atomic<size_t> asked_{0};
  std::atomic<size_t> posted_{0};
};

test::TScriptedAnswer Picture(const std::string& bytes, const std::string& tag, bool deltas,
                              const std::string& type = "image/png") {
  test::TScriptedAnswer a = test::TScriptedAnswer::Text(bytes, type);
  a.Headers.push_back({"ETag", tag});
  if (deltas) {
    a.Headers.push_back({kDeltaHeader, "1"});
  }
  return a;
}

TEST_F(PictureFetchTest, AnUnchangedPictureIsKeptOnA304) {
  const std::string red = Png(0xFFFF0000);
  test::TScriptedAnswer unchanged = test::TScriptedAnswer::WithStatus(304, "Not Modified");
  unchanged.Headers.push_back({"ETag", "\"r\""});
  TScriptedPictures server({Picture(red, "\"r\"", false), unchanged});
  auto first = Fetch();
  auto second = Fetch();
  const auto gets = server.Pictures();
  ASSERT_EQ(gets.size(), 2u);
  EXPECT_EQ(gets[0].HeaderCount("If-None-Match"), 0);
  EXPECT_EQ(gets[1].Header("If-None-Match"), "\"r\"");
  EXPECT_EQ(gets[1].HeaderCount(kDeltaHeader), 0) << "the server never offered deltas";
  EXPECT_EQ(server.Posts()[1].HeaderCount(kInlineHeader), 0);
  EXPECT_EQ(second->PictureObject, first->PictureObject);
  EXPECT_TRUE(change_.BuiltOn(first->PictureObject)) << "nothing on screen needs drawing";
  EXPECT_TRUE(change_.Rects.empty());
  EXPECT_EQ(second->Width, 40);
  EXPECT_EQ(FileOf(*second), red) << "the picture file can still be saved";
}

TEST_F(PictureFetchTest, ADeltaForAnotherPictureIsRefusedAndTheWholePictureFetched) {
  const std::string red = Png(0xFFFF0000);
  const std::string blue = Png(0xFF0000FF);
  TPictureDelta wrong;
  wrong.Width = 40;
  wrong.Height = 30;
  wrong.BaseTag = "\"someone else's\"";
  wrong.NewTag = "\"b\"";
  TScriptedPictures server({Picture(red, "\"r\"", true),
                            Picture(WritePictureDelta(wrong), "\"b\"", true, kDeltaMimeType),
                            Picture(blue, "\"b\"", true)});
  auto first = Fetch();
  auto second = Fetch();
  const auto gets = server.Pictures();
  ASSERT_EQ(gets.size(), 3u);
  EXPECT_EQ(gets[1].Header("If-None-Match"), "\"r\"");
  EXPECT_EQ(gets[1].Header(kDeltaHeader), "1");
  EXPECT_EQ(gets[2].HeaderCount("If-None-Match"), 0);
  EXPECT_EQ(gets[2].HeaderCount(kDeltaHeader), 0);
  ASSERT_TRUE(second->PictureObject);
  EXPECT_EQ(second->PictureObject->Pixels().Pixels[0], 0xFF0000FFu);
  EXPECT_FALSE(change_.BuiltOn(first->PictureObject)) << "a whole picture, to be drawn whole";
  EXPECT_EQ(FileOf(*second), blue);
}

TEST_F(PictureFetchTest, ADeltaThatAppliesBuildsTheNewPictureOnTheKeptOne) {
  const std::string red = Png(0xFFFF0000);
  TPictureDelta delta;
  delta.Width = 40;
  delta.Height = 30;
  delta.BaseTag = "\"r\"";
  delta.NewTag = "\"rb\"";
  TDeltaStep part;
  part.Kind = TDeltaStepKind::Picture;
  part.X = 10;
  part.Y = 5;
  test::TRgbaImage blue;
  blue.Width = 4;
  blue.Height = 3;
  blue.Pixels.assign(12, 0xFF0000FF);
  const std::vector<uint8_t> bytes = test::EncodePng(blue, test::TPngKind::Rgb);
  part.Picture.assign(bytes.begin(), bytes.end());
  delta.Steps.push_back(part);
  TScriptedPictures server({Picture(red, "\"r\"", true),
                            Picture(WritePictureDelta(delta), "\"rb\"", true, kDeltaMimeType),
                            Picture(red, "\"r\"", true)});
  auto first = Fetch();
  auto second = Fetch();
  const TPictureChange built = change_;
  auto third = Fetch(); // asks on the built picture's ETag
  const auto gets = server.Pictures();
  ASSERT_EQ(gets.size(), 3u);
  EXPECT_EQ(gets[2].Header("If-None-Match"), "\"rb\"");
  ASSERT_TRUE(second->PictureObject);
  const TPixelBuffer& p = second->PictureObject->Pixels();
  EXPECT_EQ(p.Pixels[5 * 40 + 10], 0xFF0000FFu);
  EXPECT_EQ(p.Pixels[7 * 40 + 13], 0xFF0000FFu);
  EXPECT_EQ(p.Pixels[8 * 40 + 13], 0xFFFF0000u);
  EXPECT_EQ(p.Pixels[5 * 40 + 14], 0xFFFF0000u);
  EXPECT_EQ(first->PictureObject->Pixels().Pixels[5 * 40 + 10], 0xFFFF0000u) << "left as it was";
  EXPECT_TRUE(built.BuiltOn(first->PictureObject));
  EXPECT_FALSE(built.BuiltOn(second->PictureObject));
  EXPECT_EQ(built.Rects, (std::vector<TDeltaRect>{{10, 5, 4, 3}}));
  EXPECT_FALSE(change_.BuiltOn(second->PictureObject)) << "the third came whole";
  // The file holds the built picture, readable as any picture.
  const std::string file = FileOf(*second);
  auto reread =
      TPictureObject::LoadFromMemory(reinterpret_cast<const uint8_t*>(file.data()), file.size());
  ASSERT_TRUE(reread);
  EXPECT_EQ(std::memcmp(reread->Pixels().Pixels.data(), p.Pixels.data(), p.Pixels.size() * 4), 0);
}

// A delta from red to red with a blue 4 x 3 rectangle at 10, 5, between the ETags base and next.
std::string BlueRectangleDelta(const std::string& base, const std::string& next) {
  TPictureDelta delta;
  delta.Width = 40;
  delta.Height = 30;
  delta.BaseTag = base;
  delta.NewTag = next;
  test::TRgbaImage blue;
  blue.Width = 4;
  blue.Height = 3;
  blue.Pixels.assign(12, 0xFF0000FF);
  const std::vector<uint8_t> bytes = test::EncodePng(blue, test::TPngKind::Rgb);
  delta.Steps.push_back(
      {TDeltaStepKind::Picture, 0, 0, 0, 0, 10, 5, std::string(bytes.begin(), bytes.end())});
  return WritePictureDelta(delta);
}

// After the server's delta sign the page request names the picture, and an unchanged picture or
// a delta in the page answer is taken without the picture GET; one that cannot be used is not,
// and the picture is fetched.
TEST_F(PictureFetchTest, APictureInThePageAnswerSavesItsGet) {
  const std::string red = Png(0xFFFF0000);
  const std::string blue = Png(0xFF0000FF);
  const std::string delta = BlueRectangleDelta("\"r\"", "\"rb\"");
  const std::string wrong = BlueRectangleDelta("\"x\"", "\"b\"");
  struct TCase {
    const char* Name;
    test::TScriptedAnswer Page;
    bool Fetched;           // the picture GET was made after all
    uint32_t At10x5, At0x0; // the picture's pixels there
  };
  const TCase cases[] = {
      {"a delta", InlinePage("delta \"rb\" " + std::to_string(delta.size()), delta), false,
       0xFF0000FFu, 0xFFFF0000u},
      {"unchanged", InlinePage("304 \"r\""), false, 0xFFFF0000u, 0xFFFF0000u},
      {"a delta on another picture",
       InlinePage("delta \"b\" " + std::to_string(wrong.size()), wrong), true, 0xFF0000FFu,
       0xFF0000FFu},
      {"longer than the answer", InlinePage("delta \"rb\" 99999", delta), true, 0xFF0000FFu,
       0xFF0000FFu},
      {"unchanged, but not the picture kept", InlinePage("304 \"q\""), true, 0xFF0000FFu,
       0xFF0000FFu},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    ForgetKnownPicture();
    TScriptedPictures server({Picture(red, "\"r\"", true), Picture(blue, "\"b\"", true)},
                             {test::TScriptedAnswer::Text(kPageHtml, "text/html"), c.Page});
    auto first = Fetch();
    auto second = Fetch();
    const auto posts = server.Posts();
    ASSERT_EQ(posts.size(), 2u);
    EXPECT_EQ(posts[0].HeaderCount(kInlineHeader), 0) << "no picture known yet";
    EXPECT_EQ(posts[1].Header(kInlineHeader), "\"r\"");
    const auto gets = server.Pictures();
    ASSERT_EQ(gets.size(), c.Fetched ? 2u : 1u);
    if (c.Fetched) {
      EXPECT_EQ(gets[1].HeaderCount(kInlineHeader), 0);
    }
    ASSERT_TRUE(second->PictureObject);
    const TPixelBuffer& p = second->PictureObject->Pixels();
    EXPECT_EQ(p.Pixels[5 * 40 + 10], c.At10x5);
    EXPECT_EQ(p.Pixels[0], c.At0x0);
    EXPECT_EQ(change_.BuiltOn(first->PictureObject), !c.Fetched);
  }
}

// A page answer with an inline header the client did not ask for (no delta sign before) is a
// page answer like any other, and the picture is fetched.
TEST_F(PictureFetchTest, AnInlinePictureNotAskedForIsNotTaken) {
  const std::string red = Png(0xFFFF0000);
  TScriptedPictures server({Picture(red, "\"r\"", false), Picture(red, "\"r\"", false)},
                           {InlinePage("304 \"r\""), InlinePage("304 \"r\"")});
  auto first = Fetch();
  auto second = Fetch();
  EXPECT_EQ(server.Posts()[1].HeaderCount(kInlineHeader), 0);
  EXPECT_EQ(server.Pictures().size(), 2u);
  ASSERT_TRUE(second->PictureObject);
  EXPECT_EQ(second->PictureObject->Pixels().Pixels[0], 0xFFFF0000u);
}

// A picture too noisy to compress, of about 56 KiB, sent in pieces of 8 KiB 20 ms apart: its
// bytes after the first piece take at least 120 ms.
test::TScriptedAnswer SlowPicture(bool takesLinkSpeed) {
  test::TRgbaImage noise;
  noise.Width = 160;
  noise.Height = 120;
  uint32_t state = 7;
  for (int i = 0; i < 160 * 120; ++i) {
    state = state * 1664525u + 1013904223u;
    noise.Pixels.push_back(0xFF000000u | state >> 8);
  }
  const std::vector<uint8_t> bytes = test::EncodePng(noise, test::TPngKind::Rgb);
  test::TScriptedAnswer a = Picture(std::string(bytes.begin(), bytes.end()), "\"n\"", false);
  if (takesLinkSpeed) {
    a.Headers.push_back({kLinkHeader, "1"});
  }
  a.PieceSize = 8192;
  a.PieceDelay = std::chrono::milliseconds(40); // slower than kStreamAfter in all
  return a;
}

// The measured speed goes on the next page request only to a server that gave the sign, and it
// is no faster than the pieces came.
TEST_F(PictureFetchTest, TheLinkSpeedGoesOnlyToAServerThatAskedForIt) {
  for (const bool asks : {true, false}) {
    SCOPED_TRACE(asks ? "server asks" : "server does not ask");
    LinkMeter().Forget();
    ForgetKnownPicture();
    TScriptedPictures server({SlowPicture(asks), SlowPicture(asks)});
    auto first = Fetch();
    auto second = Fetch();
    const auto posts = server.Posts();
    ASSERT_EQ(posts.size(), 2u);
    EXPECT_EQ(posts[0].HeaderCount(kLinkHeader), 0);
    if (!asks) {
      EXPECT_EQ(posts[1].HeaderCount(kLinkHeader), 0);
      EXPECT_EQ(posts[0].Headers, posts[1].Headers);
      continue;
    }
    const std::optional<uint64_t> speed = ParseLinkSpeed(posts[1].Header(kLinkHeader));
    ASSERT_TRUE(speed) << posts[1].Header(kLinkHeader);
    EXPECT_LE(*speed, 8192u * 1000 / 20 + 8192u) << "faster than the pieces were sent";
    EXPECT_GE(*speed, 1024u) << "the time of the round trip or the server must not count";
  }
}

TEST(LinkSpeed, OnlyAWholePositiveNumberIsASpeed) {
  const std::pair<const char*, std::optional<uint64_t>> cases[] = {
      {"125000", 125000},
      {"1", 1},
      {"1000000000000", 1000000000000ull},
      {"", std::nullopt},
      {"0", std::nullopt},
      {"1000000000001", std::nullopt},
      {"-5", std::nullopt},
      {"12 ", std::nullopt},
      {"1.5", std::nullopt},
      {"99999999999999999999", std::nullopt}};
  for (const auto& [text, expected] : cases) {
    EXPECT_EQ(ParseLinkSpeed(text), expected) << '"' << text << '"';
  }
}

// The clock counts from the first piece: neither the wait for it nor a body too small to show
// the link gives a figure.
TEST(LinkSpeed, TheTransferClockTimesFromTheFirstPiece) {
  using namespace std::chrono_literals;
  const TTransferClock::TClock::time_point t0{};
  struct TCase {
    std::vector<std::pair<uint64_t, std::chrono::milliseconds>> Pieces;
    std::optional<uint64_t> Expected;
  };
  const TCase cases[] = {
      {{{1000, 500ms}, {101000, 1500ms}}, 100000}, // the first 500 ms do not count
      {{{16384, 0ms}, {32768, 100ms}, {65536, 300ms}}, 163840},
      {{{1000, 0ms}, {1000 + kLinkMeasureMinBytes - 1, 1000ms}}, std::nullopt}, // too few
      {{{50000, 0ms}}, std::nullopt},                                           // one piece
      {{{1000, 10ms}, {90000, 10ms}}, std::nullopt},                            // no time passed
      {{}, std::nullopt}};
  for (const TCase& c : cases) {
    TTransferClock clock;
    for (const auto& [bytes, at] : c.Pieces) {
      clock.Received(bytes, t0 + at);
    }
    EXPECT_EQ(clock.BytesPerSecond(), c.Expected) << c.Pieces.size() << " pieces";
  }
}

// The header goes only to the server that gave the sign, and a figure is the mean of the last two.
TEST(LinkSpeed, TheMeterSendsItsFigureOnlyToTheServerThatAsked) {
  TLinkMeter meter;
  const std::string a = "http://a:1", b = "http://b:2";
  auto sent = [&](const std::string& base) { return meter.HeaderValue(base); };
  meter.Measured(a, 1000);
  EXPECT_EQ(sent(a), "") << "no sign yet";
  meter.ServerAnswered(a, true);
  EXPECT_EQ(sent(a), "1000");
  meter.Measured(a, 3000);
  EXPECT_EQ(sent(a), "2000");
  EXPECT_EQ(sent(b), "") << "another server";
  meter.ServerAnswered(a, false);
  EXPECT_EQ(sent(a), "") << "the sign withdrawn";
  meter.ServerAnswered(b, true);
  EXPECT_EQ(sent(b), "") << "nothing measured from b yet";
}

// The gauge shows the share of the picture's bytes received; the status says how many.
TEST(PictureArrival, TheGaugeShowsTheBytesReceived) {
  struct TCase {
    int64_t Received, Length;
    int Percent;
    const char* Text;
  };
  const TCase cases[] = {{0, 182000, 0, "Download Image 0/177 KB"},
                         {91000, 182000, 50, "Download Image 88/177 KB"},
                         {182000, 182000, 100, "Download Image 177/177 KB"},
                         {5000, -1, 0, "Download Image 4 KB"},
                         {300, 0, 0, "Download Image 0/0 KB"},
                         {900, 600, 100, "Download Image 0/0 KB"}};
  for (const TCase& c : cases) {
    EXPECT_EQ(PictureArrivalPercent(c.Received, c.Length), c.Percent) << c.Received;
    EXPECT_EQ(PictureArrivalText(c.Received, c.Length), c.Text) << c.Received;
  }
}

// A picture that comes slowly is shown as it comes: rows reach the window, in the GUI thread,
// before the result, growing, and the rows reported are the picture delivered at the end.
TEST_F(PictureFetchTest, RowsReachTheWindowWhileThePictureArrives) {
  TScriptedPictures server({SlowPicture(true)});
  std::vector<TArrivingRows> reports;
  size_t reportsAtResult = 0;
  OnPictureRows = [&](const TArrivingRows& rows) {
    EXPECT_TRUE(IsGuiThread());
    reports.push_back(rows);
  };
  harness_.OnDelivered = [&](const test::TFetchResult&) { reportsAtResult = reports.size(); };
  auto rec = PageRequest();
  const test::TFetchResult result = harness_.Fetch(*rec);
  OnPictureRows = nullptr;
  ASSERT_TRUE(result.Success) << result.ErrorText;
  ASSERT_GE(reports.size(), 2u);
  EXPECT_EQ(reportsAtResult, reports.size()) << "every report came before the result";
  EXPECT_LT(reports.front().Rows, 120) << "the first rows came before the last byte";
  for (size_t i = 0; i < reports.size(); ++i) {
    EXPECT_EQ(reports[i].Request, 1u) << "the number of the harness's first request";
    EXPECT_EQ(reports[i].Picture, reports.front().Picture);
    if (i > 0) {
      EXPECT_GT(reports[i].Rows, reports[i - 1].Rows);
    }
  }
  EXPECT_EQ(reports.back().Rows, 120);
  EXPECT_EQ(reports.back().Picture, rec->PictureObject) << "decoded once, as it came";
  const std::string file = FileOf(*rec);
  auto whole =
      TPictureObject::LoadFromMemory(reinterpret_cast<const uint8_t*>(file.data()), file.size());
  ASSERT_TRUE(whole);
  EXPECT_EQ(std::memcmp(whole->Pixels().Pixels.data(), rec->PictureObject->Pixels().Pixels.data(),
                        whole->Pixels().Pixels.size() * 4),
            0);
}

// A picture that comes at once (a fast link) is decoded whole, not row by row as it comes.
TEST_F(PictureFetchTest, APictureThatComesAtOnceIsDecodedWhole) {
  test::TScriptedAnswer fast = SlowPicture(true);
  fast.PieceDelay = std::chrono::milliseconds(0);
  TScriptedPictures server({fast});
  std::vector<TArrivingRows> reports;
  OnPictureRows = [&](const TArrivingRows& rows) { reports.push_back(rows); };
  auto rec = PageRequest();
  const test::TFetchResult result = harness_.Fetch(*rec);
  OnPictureRows = nullptr;
  ASSERT_TRUE(result.Success) << result.ErrorText;
  EXPECT_TRUE(reports.empty());
  ASSERT_TRUE(rec->PictureObject);
  EXPECT_EQ(rec->PictureObject->Height(), 120);
}

} // namespace
} // namespace orvani
