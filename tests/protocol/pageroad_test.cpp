// The whole road of a page without a window: the fetch thread posts the form (or sends the click)
// to the rendering-server double, reads the answer, downloads and loads the picture, and delivers
// the result through the GUI call queue. Also the failures of every step, Stop, and GetFile.
#include <gtest/gtest.h>

#include <sstream>
#include <thread>

#include "platform/os/drawers.h"
#include "platform/os/guiqueue.h"
#include "platform/pictures/picture.h"
#include "protocol/fetchstatus.h"
#include "protocol/getfile.h"
#include "protocol/networkthread.h"
#include "settings/prefsunit.h"
#include "support/fetchharness.h"
#include "support/scratchdir.h"
#include "support/wrpserverdouble.h"

namespace orvani {
namespace {

using test::TFetchHarness;
using test::TFetchResult;
using test::TPictureFormat;
using test::TWrpServerDouble;

// The header's value is " Orvani 0.7 arm-AROS"; a server reads it without the blank that leads
// it, as HTTP header values are read.
constexpr const char* kUserAgentOnTheWire = "Orvani 0.7 arm-AROS";

// The same names in the same order as GetFormSettings builds them. The values are plain text;
// escaping happens when the body is built, so the tests can compare the address that comes back
// with the one given here.
TFormFields PageFields(const std::string& url, const std::string& format = "png") {
  return {{"url", url}, {"w", "800"},  {"h", "600"}, {"mh", "600"},
          {"z", "0.8"}, {"t", format}, {"c", "64"},  {"lang", "en"}};
}

class PageRoad : public ::testing::Test {
protected:
  // Starts each test without a token. A test that wants one, or another server, calls UseServer
  // again before its fetch.
  void SetUp() override { TFetchHarness::UseServer(server.BaseUrl(), ""); }

  TFetchResult FetchPage(TPageData& rec, const std::string& format = "png") {
    // The address has "?", "&" and "=" in it, so a missing escape would split it into further form
    // fields and the server would see a shorter url.
    rec.FormSettings = PageFields("https://example.com/a?b=1&c=2", format);
    return harness.Fetch(rec);
  }

  // Declared before the harness, so it is destroyed after it and is still there while the harness
  // shuts down.
  TWrpServerDouble server;
  TFetchHarness harness;
};

TEST_F(PageRoad, FormRequestPictureAndDelivery) {
  server.Configure([](auto& c) {
    c.Token = "s3cret";
    c.PageTitle = "Example Domain";
    c.PictureWidth = 320;
    c.PictureHeight = 200;
    c.OfferDownload = true;
  });
  // SetUp has already set an empty token, which this server would now turn down with 401, so the
  // settings are replaced before the fetch.
  TFetchHarness::UseServer(server.BaseUrl(), "s3cret");
  std::vector<std::pair<int32_t, std::string>> statuses;
  // Status texts can come from the fetch thread while this thread waits in the harness, so the
  // list is filled under a lock.
  std::mutex statusMutex;
  SetStatusListener([&](int32_t percent, const std::string& text) {
    std::lock_guard<std::mutex> lock(statusMutex);
    statuses.emplace_back(percent, text);
  });

  TPageData rec;
  rec.FormSettings = PageFields("https://example.com/a?b=1&c=2");
  rec.FormSettings.push_back({"k", "a b&c_d"});
  TFetchResult result = harness.Fetch(rec);
  // The listener refers to local variables and has to be taken out before they go. It also means
  // the list no longer grows while it is compared below.
  SetStatusListener(nullptr);

  EXPECT_TRUE(result.Success) << result.ErrorText;
  EXPECT_TRUE(result.InGuiThread);
  EXPECT_EQ(result.ErrorText, "");
  EXPECT_EQ(rec.Width, 320);
  EXPECT_EQ(rec.Height, 200);
  EXPECT_EQ(rec.Title, "Example Domain");
  EXPECT_EQ(rec.Url, "https://example.com/a?b=1&c=2");
  EXPECT_EQ(rec.MapPath, "/map/1.map");
  EXPECT_EQ(rec.ImageFile, "T:Img00000.tmp");
  // The record keeps the name with its "T:" drawer, which must be resolved to a real path before
  // the file can be looked up.
  EXPECT_TRUE(PathExists(ResolvePath(rec.ImageFile)));
  ASSERT_NE(rec.PictureObject, nullptr);
  EXPECT_EQ(rec.PictureObject->Width(), 320);
  ASSERT_NE(rec.DrawHandle, nullptr);
  EXPECT_EQ(rec.DrawHandle->Width, 320);
  EXPECT_EQ(result.WRPVersionText, "Web Rendering Proxy 4.6.3");
  EXPECT_EQ(result.ServerVersionText, "Orvani-Server 0.3");
  EXPECT_EQ(result.DownloadLink, "/dl/file.zip");
  EXPECT_EQ(result.DownloadMime, "application/zip");
  // The window heard of the picture once, in its own thread, before the page was delivered.
  ASSERT_EQ(harness.PictureArrivals.size(), 1u);
  EXPECT_TRUE(harness.PictureArrivals[0].InGuiThread);
  EXPECT_EQ(harness.PictureArrivals[0].DeliveredBefore, 0u);

  auto requests = server.Requests();
  // One POST for the page and one GET for the picture. The assert is fatal because both are taken
  // by index below.
  ASSERT_EQ(requests.size(), 2u);
  const auto& post = requests[0];
  EXPECT_EQ(post.Method, "POST");
  EXPECT_EQ(post.Target, "/");
  EXPECT_EQ(post.Body,
            "url=https%3A%2F%2Fexample.com%2Fa%3Fb%3D1%26c%3D2&w=800&h=600&mh=600&z=0.8&t=png"
            "&c=64&lang=en&k=a%20b%26c%5Fd");
  EXPECT_EQ(post.Header("Content-Type"), "application/x-www-form-urlencoded");
  const auto& picture = requests[1];
  EXPECT_EQ(picture.Method, "GET");
  EXPECT_EQ(picture.Target, "/img/1.png");
  for (const auto& r : requests) {
    EXPECT_EQ(r.Header("User-Agent"), kUserAgentOnTheWire) << r.Target;
    // The token is the bare value of a header named Bearer, sent once, with the picture request as
    // well as with the form; the usual Authorization header stays unused.
    EXPECT_EQ(r.HeaderCount("Bearer"), 1) << r.Target;
    EXPECT_EQ(r.Header("Bearer"), "s3cret") << r.Target;
    EXPECT_EQ(r.HeaderCount("Authorization"), 0) << r.Target;
  }

  // While the picture arrives the gauge shows the share of its bytes received (here one piece).
  const std::vector<std::pair<int32_t, std::string>> expected = {{0, "Loading Page"},
                                                                 {10, "Loading Page"},
                                                                 {33, "Parse HTML"},
                                                                 {50, "Download Image"},
                                                                 {100, "Download Image 1/1 KB"},
                                                                 {67, "Load Image"},
                                                                 {82, "Load Image"},
                                                                 {87, "Load Image"},
                                                                 {95, "Load Image"}};
  EXPECT_EQ(statuses, expected);
  int32_t percent = -1;
  std::string text;
  // The last status can still be read after the listener is gone. Starting percent at -1 shows
  // that the call has written it.
  GetStatus(percent, text);
  EXPECT_EQ(percent, 95);
  EXPECT_EQ(text, "Load Image");
  // The result is delivered while the fetch is still running, so its end has to be waited for
  // separately.
  EXPECT_TRUE(harness.PumpUntil([&] { return !harness.Running(); }));
}

TEST_F(PageRoad, UserAgentKeepsTheLeadingBlankOfTheProgramName) {
  EXPECT_EQ(WrpUserAgent(), " Orvani 0.7 arm-AROS");
}

TEST_F(PageRoad, NoBearerWithoutToken) {
  TPageData rec;
  ASSERT_TRUE(FetchPage(rec).Success);
  for (const auto& r : server.Requests()) {
    // With an empty token the header is left out altogether, not sent with an empty value.
    EXPECT_EQ(r.HeaderCount("Bearer"), 0) << r.Target;
    EXPECT_EQ(r.Header("User-Agent"), kUserAgentOnTheWire);
  }
}

TEST_F(PageRoad, EveryPictureFormat) {
  server.Configure([](auto& c) {
    c.PictureWidth = 97;
    c.PictureHeight = 61;
  });
  const std::pair<const char*, TPictureFormat> formats[] = {{"png", TPictureFormat::Png},
                                                            {"gif", TPictureFormat::Gif},
                                                            {"jpg", TPictureFormat::Jpeg},
                                                            {"iff", TPictureFormat::Ilbm}};
  for (auto [name, format] : formats) {
    TPageData rec;
    TFetchResult result = FetchPage(rec, name);
    EXPECT_TRUE(result.Success) << name << ": " << result.ErrorText;
    EXPECT_EQ(rec.Width, 97) << name;
    EXPECT_EQ(rec.Height, 61) << name;
    // The ending of the requested path, "png" from "/img/1.png", shows that the form's t field
    // reached the server and chose the picture's format.
    EXPECT_EQ(server.Requests().back().Path.substr(server.Requests().back().Path.rfind('.') + 1),
              name);
    // The picture file holds exactly the bytes the server sent.
    std::string bytes = server.PictureBytes(format);
    // The server's bytes are decoded straight from memory by the same class, so differing pixels
    // point at the download or the file in between and not at the decoder.
    auto fromFile = TPictureObject::LoadFromMemory(reinterpret_cast<const uint8_t*>(bytes.data()),
                                                   bytes.size());
    ASSERT_NE(fromFile, nullptr) << name;
    ASSERT_NE(rec.PictureObject, nullptr) << name;
    const auto& a = rec.PictureObject->Pixels();
    const auto& b = fromFile->Pixels();
    EXPECT_TRUE(std::equal(a.Pixels.begin(), a.Pixels.end(), b.Pixels.begin())) << name;
  }
}

TEST_F(PageRoad, PictureFilesAreNumberedFromTheLowestFree) {
  TPageData first, second;
  ASSERT_TRUE(FetchPage(first).Success);
  // The first record is still in use and keeps Img00000.tmp, so the second load must take the next
  // number. The server counts its maps on its own, hence /map/2.map.
  ASSERT_TRUE(FetchPage(second).Success);
  EXPECT_EQ(first.ImageFile, "T:Img00000.tmp");
  EXPECT_EQ(second.ImageFile, "T:Img00001.tmp");
  EXPECT_EQ(second.MapPath, "/map/2.map");
}

TEST_F(PageRoad, ClickRequest) {
  TPageData page;
  ASSERT_TRUE(FetchPage(page).Success);
  TPageData click;
  // Makes the fetch send a GET for the map path with the four numbers behind it in place of the
  // form POST, so FormSettings can stay empty.
  click.IsPosRequest = true;
  // The path is input and output at once: the request goes to /map/1.map, and the answer then
  // overwrites the field with the new page's /map/2.map.
  click.MapPath = page.MapPath;
  click.X1 = 10;
  click.Y1 = 20;
  click.X2 = -3;
  click.Y2 = 0;
  TFetchResult result = harness.Fetch(click);
  EXPECT_TRUE(result.Success) << result.ErrorText;
  auto clicks = server.RequestsTo("/map/");
  ASSERT_EQ(clicks.size(), 1u);
  EXPECT_EQ(clicks[0].Method, "GET");
  EXPECT_EQ(clicks[0].Target, "/map/1.map?10,20,-3,0");
  EXPECT_EQ(clicks[0].Header("User-Agent"), kUserAgentOnTheWire);
  EXPECT_EQ(click.MapPath, "/map/2.map");
  // The click itself carries no address; this one was read from the server's answer.
  EXPECT_EQ(click.Url, "https://example.com/a?b=1&c=2");
}

TEST_F(PageRoad, FailuresOfThePageAnswer) {
  struct Case {
    const char* what;
    std::function<void(test::TWrpDoubleConfig&)> change;
    std::string token;
    std::string errorText;
  };
  // Three kinds of failure: a bad status gives its reason and number, a body that is not HTML
  // gives its first line without break tags, and a body that is empty or names no picture gives
  // "No Image found". An image tag with an empty src counts as no picture.
  const Case cases[] = {
      {"status 404",
       [](auto& c) {
         c.PageStatus = 404;
         c.PageReason = "Not Found";
       },
       "", "Error to contact Server: Not Found(404)"},
      {"wrong token", [](auto& c) { c.Token = "right"; }, "wrong",
       "Error to contact Server: Unauthorized(401)"},
      {"lower-case <br> in an error body",
       [](auto& c) { c.PageBody = "Hello<br>World\nsecond line<BR>"; }, "", "HelloWorld"},
      {"empty body", [](auto& c) { c.PageBody = ""; }, "", "No Image found"},
      {"no image",
       [](auto& c) {
         c.PageBody = "<HTML><TITLE>WRP x</TITLE><A HREF=\"/map/1.map\">"
                      "m</A></HTML>";
       },
       "", "No Image found"},
      {"empty src", [](auto& c) { c.PageBody = "<html><img src=\"\"></html>"; }, "",
       "No Image found"},
  };
  for (const Case& c : cases) {
    // A new server for each case starts with no recorded requests, so the check for picture
    // requests below sees this case alone.
    TWrpServerDouble fresh;
    fresh.Configure(c.change);
    TFetchHarness::UseServer(fresh.BaseUrl(), c.token);
    TPageData rec;
    rec.FormSettings = PageFields("https://example.com/");
    // The harness is shared by the cases and keeps its arrivals, so the count before the fetch is
    // compared and not zero.
    const size_t arrivals = harness.PictureArrivals.size();
    TFetchResult result = harness.Fetch(rec);
    EXPECT_FALSE(result.Success) << c.what;
    EXPECT_EQ(result.ErrorText, c.errorText) << c.what;
    EXPECT_TRUE(fresh.RequestsTo("/img/").empty()) << c.what;
    EXPECT_EQ(harness.PictureArrivals.size(), arrivals) << c.what; // the page shown stays whole
    EXPECT_EQ(rec.PictureObject, nullptr) << c.what;
  }
}

TEST_F(PageRoad, TransportFailureGivesTheClientsMessage) {
  std::string closedBase;
  {
    // The double is started just to get an address and is gone when the block ends, so the fetch
    // finds nothing listening there.
    TWrpServerDouble gone;
    closedBase = gone.BaseUrl();
  }
  TFetchHarness::UseServer(closedBase, "");
  TPageData rec;
  rec.FormSettings = PageFields("https://example.com/");
  TFetchResult result = harness.Fetch(rec);
  EXPECT_FALSE(result.Success);
  // The wording belongs to the HTTP client, so the test asks only for some text. That sets this
  // failure apart from a stopped transfer, whose text is empty.
  EXPECT_NE(result.ErrorText, "");
}

TEST_F(PageRoad, FailuresOfThePicture) {
  // Two lambdas below cut or change this picture and a third sends it whole. They hold it by
  // reference, so it has to outlive the table.
  auto png = server.PictureBytes(TPictureFormat::Png);
  struct Case {
    const char* what;
    std::function<void(test::TWrpDoubleConfig&)> change;
    std::string errorText;
    bool success;
    bool arrives; // the picture came whole, so the window was told before its decoding
  };
  // A picture counts as arrived once its body is complete, even if decoding then fails: a bad
  // status or a dropped connection gives no arrival, while half a PNG, a false size or an empty
  // body gives one and then a loader error. The number in brackets is the loader's: 2001 for an
  // unknown type, 2002 for a corrupt picture, 2003 for one too large.
  const Case cases[] = {
      {"status 404",
       [](auto& c) {
         c.PictureStatus = 404;
         c.PictureReason = "Not Found";
       },
       "Error get Image Not Found(404)", false, false},
      {"connection dropped mid-picture", [](auto& c) { c.DropPicture = true; }, "", false, false},
      {"truncated picture", [&](auto& c) { c.PictureBody = png.substr(0, png.size() / 2); },
       "Datatype loading Error: " + PictureErrorText(kPicErrCorrupt) + " (2002)", false, true},
      {"huge dimensions",
       [&](auto& c) { c.PictureBody = test::WithHugePngSize(png, 100000, 100000); },
       "Datatype loading Error: " + PictureErrorText(kPicErrTooLarge) + " (2003)", false, true},
      {"not a picture", [](auto& c) { c.PictureBody = "<html>not a picture</html>"; },
       "Datatype loading Error: " + PictureErrorText(kPicErrUnknownType) + " (2001)", false, true},
      {"empty picture", [](auto& c) { c.PictureBody = ""; },
       "Datatype loading Error: " + PictureErrorText(kPicErrUnknownType) + " (2001)", false, true},
      // The loader goes by the picture's own first bytes, so a PNG announced as GIF loads.
      {"a PNG under a GIF name", [&](auto& c) { c.PictureBody = png; }, "", true, true},
  };
  for (const Case& c : cases) {
    // The server is shared by the cases, and a change sets just its own fields; without this reset
    // the 404 of the first case would still hold in the second.
    server.Configure([](auto& cfg) { cfg = test::TWrpDoubleConfig{}; });
    server.Configure(c.change);
    TPageData rec;
    const size_t arrivals = harness.PictureArrivals.size();
    // Asks for a GIF in every case, so the server's name for the picture and the PNG bytes in some
    // bodies disagree on purpose.
    TFetchResult result = FetchPage(rec, "gif");
    EXPECT_EQ(harness.PictureArrivals.size(), arrivals + (c.arrives ? 1 : 0)) << c.what;
    EXPECT_EQ(result.Success, c.success) << c.what;
    EXPECT_EQ(result.ErrorText, c.errorText) << c.what;
    EXPECT_EQ(rec.PictureObject != nullptr, c.success) << c.what;
  }
}

TEST_F(PageRoad, StopDuringAStalledRequest) {
  server.Configure([](auto& c) { c.StallPages = true; });
  TPageData rec;
  rec.FormSettings = PageFields("https://example.com/");
  harness.Start(rec);
  // Waits until the server is holding the request, so that Stop meets a transfer under way and not
  // a fetch that has yet to connect.
  ASSERT_TRUE(harness.PumpUntil([&] { return server.StalledNow() == 1; }));
  EXPECT_TRUE(harness.Running());
  harness.Stop();
  // A stopped fetch still delivers a result, and it comes through the GUI queue, so this thread
  // has to pump until it is there.
  ASSERT_TRUE(harness.PumpUntil([&] { return !harness.Results().empty(); }));
  const TFetchResult& result = harness.Results().back();
  EXPECT_EQ(result.Rec, &rec);
  EXPECT_FALSE(result.Success);
  // A stopped transfer is no failure to report: its error text is empty.
  EXPECT_EQ(result.ErrorText, "");
  EXPECT_TRUE(harness.PumpUntil([&] { return !harness.Running(); }));
  EXPECT_TRUE(server.RequestsTo("/img/").empty());
  server.ReleaseStalls();
}

TEST_F(PageRoad, ASecondRequestStopsTheFirst) {
  server.Configure([](auto& c) { c.StallPages = true; });
  TPageData first;
  first.FormSettings = PageFields("https://first.example/");
  harness.Start(first);
  ASSERT_TRUE(harness.PumpUntil([&] { return server.StalledNow() == 1; }));

  // Concerns the requests that come from now on; the first is already held and is let go at the
  // end of the test.
  server.Configure([](auto& c) { c.StallPages = false; });
  TPageData second;
  second.FormSettings = PageFields("https://second.example/");
  // The first fetch ends as soon as its transfer is aborted, well inside the 10000 ms wait; a
  // fetch left behind would keep the start here for all of it.
  const auto started = std::chrono::steady_clock::now();
  // Starting the second fetch is what aborts the first: the test itself does not call Stop.
  TFetchResult result = harness.Fetch(second);
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(10000));
  EXPECT_TRUE(result.Success) << result.ErrorText;
  EXPECT_EQ(second.Url, "https://second.example/");
  // The first request's result is not delivered: only the second one arrived.
  ASSERT_EQ(harness.Results().size(), 1u);
  EXPECT_EQ(harness.Results()[0].Rec, &second);
  server.ReleaseStalls();
}

TEST_F(PageRoad, ARequestStartedByTheReceiverGoesAhead) {
  // The receiver starts the next request while the fetch that delivers waits for it, as the
  // window does for a queued URL.
  TPageData first, second;
  first.FormSettings = PageFields("https://first.example/");
  second.FormSettings = PageFields("https://second.example/");
  bool startedSecond = false;
  std::chrono::steady_clock::duration startTook{};
  harness.OnDelivered = [&](const TFetchResult& r) {
    // The handler also runs for the second result, so the record is checked; without that a
    // delivery could start yet another request.
    if (r.Rec == &first && !startedSecond) {
      startedSecond = true;
      const auto started = std::chrono::steady_clock::now();
      harness.Start(second);
      // Timed inside the handler, because a start that waited for the running fetch would hold up
      // this very call.
      startTook = std::chrono::steady_clock::now() - started;
    }
  };
  TFetchResult result = harness.Fetch(first);
  EXPECT_TRUE(result.Success);
  // Fetch returns with the first result, while the second request may still be on its way, so the
  // queue is pumped until both are in.
  ASSERT_TRUE(harness.PumpUntil([&] { return harness.Results().size() == 2; }));
  EXPECT_EQ(harness.Results()[1].Rec, &second);
  EXPECT_TRUE(harness.Results()[1].Success) << harness.Results()[1].ErrorText;
  // The delivering fetch cannot end while the receiver runs; waiting the full 10000 ms for it
  // would only freeze the window.
  EXPECT_LT(startTook, std::chrono::milliseconds(10000));
  EXPECT_EQ(second.Url, "https://second.example/");
}

TEST_F(PageRoad, GetFileForms) {
  TFetchHarness::UseServer(server.BaseUrl(), "");
  std::ostringstream copied;
  EXPECT_TRUE(GetFile(server.BaseUrl() + "/clip/?copy", "tok", copied));
  // GetFile hands over the body as it came: the quotes and the two characters of the "\n" are
  // still there, and turning them into text is left to ClipboardAnswerText.
  EXPECT_EQ(copied.str(), "\"selected\\ntext\"");
  auto clip = server.RequestsTo("/clip/").back();
  EXPECT_EQ(clip.Header("Bearer"), "tok");
  EXPECT_EQ(clip.Header("User-Agent"), kUserAgentOnTheWire);

  // GET follows redirects, the POST form does not.
  std::ostringstream followed;
  EXPECT_TRUE(GetFile(server.BaseUrl() + "/moved", "", followed));
  EXPECT_EQ(followed.str(), "\"server clipboard\"");
  // The empty token holds for the redirected request as well: it has no Bearer header.
  EXPECT_EQ(server.RequestsTo("/clip/").back().HeaderCount("Bearer"), 0);
  std::ostringstream posted;
  EXPECT_TRUE(GetFile(server.BaseUrl() + "/moved", "", {{"a", "1 2"}}, posted));
  // This is the body of the redirect answer itself, which the POST form returns as a success.
  EXPECT_EQ(posted.str(), "moved");
  auto moved = server.RequestsTo("/moved").back();
  EXPECT_EQ(moved.Method, "POST");
  EXPECT_EQ(moved.Body, "a=1%202");
  // One request from the copy call and one from the followed GET; a third would mean that the POST
  // had gone on to the new address.
  EXPECT_EQ(server.RequestsTo("/clip/").size(), 2u);

  // A transport failure is raised, never reported as false.
  std::string closedBase;
  {
    TWrpServerDouble gone;
    closedBase = gone.BaseUrl();
  }
  std::ostringstream none;
  EXPECT_THROW(GetFile(closedBase + "/clip/", "", none), THttpError);
  EXPECT_THROW(GetFile(closedBase, "", {{"a", "b"}}, none), THttpError);
}

TEST(GetFileBound, AServerThatNeverAnswersEndsTheExchangeWithAnError) {
  test::TTestServer stalled;
  test::TScriptedAnswer held = test::TScriptedAnswer::Text("too late");
  // The answer is kept back entirely, so neither form of GetFile gets a first byte and the time
  // limit has to end the exchange.
  held.StallBeforeAnswer = true;
  stalled.Answer("GET", "/clip/", held);
  stalled.Answer("POST", "/", held);
  // The limit is shared by the whole process and must be put back, or later tests would run with
  // 200 ms. The checks in between are not fatal, so the restoring line is reached even when one of
  // them fails.
  const uint32_t saved = BlockingExchangeTimeoutMs;
  BlockingExchangeTimeoutMs = 200;
  std::ostringstream none;
  EXPECT_THROW(GetFile(stalled.Url("/clip/"), "", none), THttpError);
  EXPECT_THROW(GetFile(stalled.Url("/"), "", {{"a", "b"}}, none), THttpError);
  BlockingExchangeTimeoutMs = saved;
  stalled.ReleaseStalls();
}

} // namespace
} // namespace orvani
