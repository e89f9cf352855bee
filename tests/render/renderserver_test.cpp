// End-to-end tests of orvani-render with real Chromium against the local test site. One server
// (and one Chromium) serves the whole program; each test is its own client (its own token, so
// its own tab). The answers are read with the client's own readers and decoders.
#include "render/renderserver.h"

#include <gtest/gtest.h>

#include <csignal>
#include <future>
#include <set>
#include <sstream>

#include "platform/net/httpclient.h"
#include "platform/pictures/picturecodecs.h"
#include "protocol/formbody.h"
#include "protocol/posanswer.h"
#include "protocol/wrphtml.h"
#include "render/base64.h"
#include "render/chromiumprocess.h"
#include "render/pageanswerwriter.h"
#include "support/hostilerenderclient.h"
#include "support/processtree.h"
#include "support/testsite.h"

namespace orvani::render {
namespace {

struct TReply {
  int Status = 0;
  std::string Body;
};

class TClient {
public:
  TClient(std::string base, std::string token) : base_(std::move(base)), token_(std::move(token)) {}

  TReply Post(const TFormFields& fields) {
    THttpClient http;
    Headers(http);
    std::ostringstream body;
    http.Post(base_ + "/", kFormContentType, BuildFormBody(fields), body);
    return {http.ResponseStatusCode(), body.str()};
  }
  TReply Get(const std::string& pathOrUrl, bool withToken = true) {
    THttpClient http;
    if (withToken) {
      Headers(http);
    }
    std::ostringstream body;
    http.Get(pathOrUrl.starts_with("http") ? pathOrUrl : base_ + pathOrUrl, body);
    return {http.ResponseStatusCode(), body.str()};
  }

  // A page form request with the usual fields, plus one action field when given.
  TReply Page(const std::string& url, const std::string& name = "", const std::string& value = "",
              const std::string& format = "png", int w = 640, int h = 480, int mh = 480,
              const std::string& zoom = "1.0") {
    TFormFields fields = {{"url", url},
                          {"w", std::to_string(w)},
                          {"h", std::to_string(h)},
                          {"mh", std::to_string(mh)},
                          {"z", zoom},
                          {"t", format},
                          {"c", "16"},
                          {"lang", "en"}};
    if (!name.empty()) {
      fields.push_back({name, value});
    }
    return Remember(Post(fields));
  }
  TReply Click(int x1, int y1, int x2, int y2) {
    return Remember(Get(last_.MapPath + "?" + std::to_string(x1) + "," + std::to_string(y1) + "," +
                        std::to_string(x2) + "," + std::to_string(y2)));
  }
  const TWrpAnswer& Last() const { return last_; }

  TDecodedPicture Picture() {
    TReply reply = Get(last_.PicturePath);
    EXPECT_EQ(reply.Status, 200);
    TDecodedPicture picture;
    const auto* bytes = reinterpret_cast<const uint8_t*>(reply.Body.data());
    int error = -1;
    switch (DetectPictureFormat(bytes, reply.Body.size())) {
    case TPictureFormat::Png:
      error = DecodePng(bytes, reply.Body.size(), picture);
      break;
    case TPictureFormat::Gif:
      error = DecodeGif(bytes, reply.Body.size(), picture);
      break;
    case TPictureFormat::Jpeg:
      error = DecodeJpeg(bytes, reply.Body.size(), picture);
      break;
    default:
      break;
    }
    EXPECT_EQ(error, 0) << last_.PicturePath;
    return picture;
  }

private:
  void Headers(THttpClient& http) {
    http.SetRequestHeader("User-Agent", " Orvani 0.7 arm-AROS");
    if (!token_.empty()) {
      http.SetRequestHeader("Bearer", token_);
    }
  }
  TReply Remember(TReply reply) {
    if (reply.Status == 200 && reply.Body.starts_with("<HTML>")) {
      last_ = ReadWrpAnswer(reply.Body);
    }
    return reply;
  }
  std::string base_;
  std::string token_;
  TWrpAnswer last_;
};

class RenderServerTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    site_ = new test::TTestSite();
    TRenderOptions options;
    options.Port = 0;
    options.Tokens = {"alpha", "beta", "gamma", "delta",  "epsilon", "zeta", "eta",
                      "theta", "iota", "kappa", "lambda", "mu",      "nu",   "xi"};
    options.LoadTimeoutMs = 3000;
    server_ = new TRenderServer(options);
    server_->Start();
  }
  static void TearDownTestSuite() {
    delete server_;
    delete site_;
  }
  static TClient Client(const std::string& token) { return TClient(server_->BaseUrl(), token); }
  static std::string Url(const std::string& page) { return site_->Url(page); }
  static bool IsPage(const TReply& reply) {
    return reply.Status == 200 && reply.Body.starts_with("<HTML>");
  }

  static test::TTestSite* site_;
  static TRenderServer* server_;
};

test::TTestSite* RenderServerTest::site_ = nullptr;
TRenderServer* RenderServerTest::server_ = nullptr;

// Chromium's own screenshot of a page, taken in a browser of its own.
std::string ChromiumScreenshot(const std::string& url, int width, int height) {
  TChromiumProcess chromium("/usr/bin/chromium");
  TDevToolsConnection& dt = chromium.DevTools();
  const std::string target =
      dt.Call("Target.createTarget", {{"url", "about:blank"}}).value("targetId", "");
  const std::string session =
      dt.Call("Target.attachToTarget", {{"targetId", target}, {"flatten", true}})
          .value("sessionId", "");
  dt.Call("Emulation.setDeviceMetricsOverride",
          {{"width", width}, {"height", height}, {"deviceScaleFactor", 1}, {"mobile", false}},
          session);
  dt.Call("Page.navigate", {{"url", url}}, session);
  for (int i = 0; i < 200; ++i) {
    TJson state =
        dt.Call("Runtime.evaluate",
                {{"expression", "document.readyState"}, {"returnByValue", true}}, session);
    if (state["result"].value("value", "") == "complete") {
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  dt.Call("Runtime.evaluate",
          {{"expression",
            "new Promise(r => requestAnimationFrame(() => requestAnimationFrame(() => r(1))))"},
           {"awaitPromise", true}},
          session);
  TJson shot = dt.Call("Page.captureScreenshot", {{"format", "png"}}, session);
  return shot.value("data", "");
}

TEST_F(RenderServerTest, PageLoadsAndItsPictureIsChromiumsOwnScreenshot) {
  TClient client = Client("alpha");
  TReply reply = client.Page(Url("index.html"));
  ASSERT_TRUE(IsPage(reply)) << reply.Body;
  EXPECT_EQ(client.Last().Title, "Test Site Home");
  EXPECT_EQ(client.Last().Url, Url("index.html"));
  EXPECT_EQ(client.Last().ServerVersionText, kServerVersionText);
  EXPECT_TRUE(client.Last().MapPath.starts_with("/map/"));
  EXPECT_EQ(client.Last().DownloadLink, "");
  // The client's languages reach the site.
  bool asked = false;
  for (const auto& request : site_->Server().Requests()) {
    if (request.Path == "/index.html") {
      asked = true;
      EXPECT_EQ(request.Header("Accept-Language"), "en");
    }
  }
  EXPECT_TRUE(asked);
  TDecodedPicture ours = client.Picture();
  ASSERT_EQ(ours.Pixels.Width, 640);
  ASSERT_EQ(ours.Pixels.Height, 480);

  // The same page in a browser of its own, captured by Chromium itself.
  std::string base64 = ChromiumScreenshot(Url("index.html"), 640, 480);
  const std::string png = DecodeBase64(base64);
  TDecodedPicture theirs;
  ASSERT_EQ(DecodePng(reinterpret_cast<const uint8_t*>(png.data()), png.size(), theirs), 0);
  ASSERT_EQ(theirs.Pixels.Width, 640);
  ASSERT_EQ(theirs.Pixels.Height, 480);
  size_t differing = 0;
  for (size_t i = 0; i < ours.Pixels.Pixels.size(); ++i) {
    differing += ours.Pixels.Pixels.data()[i] != theirs.Pixels.Pixels.data()[i];
  }
  EXPECT_EQ(differing, 0u);

  // The other formats: same size; GIF keeps to the colour count asked (16).
  client.Page(Url("index.html"), "Fn", "St", "gif");
  TDecodedPicture gif = client.Picture();
  EXPECT_EQ(gif.Pixels.Width, 640);
  std::set<uint32_t> colours(gif.Pixels.Pixels.data(),
                             gif.Pixels.Pixels.data() + gif.Pixels.Pixels.size());
  EXPECT_LE(colours.size(), 16u);
  EXPECT_GE(colours.size(), 4u);
  client.Page(Url("index.html"), "Fn", "St", "jpg");
  EXPECT_EQ(client.Picture().Pixels.Height, 480);
}

TEST_F(RenderServerTest, ClickOnALinkShowsTheLinkedPageAndHistoryGoesBackAndForward) {
  TClient client = Client("beta");
  ASSERT_TRUE(IsPage(client.Page(Url("index.html"))));
  ASSERT_TRUE(IsPage(client.Click(50, 30, 50, 30)));
  EXPECT_EQ(client.Last().Title, "Test Site Next");
  EXPECT_EQ(client.Last().Url, Url("next.html"));
  ASSERT_TRUE(IsPage(client.Page(client.Last().Url, "Fn", "Bk")));
  EXPECT_EQ(client.Last().Title, "Test Site Home");
  ASSERT_TRUE(IsPage(client.Page(client.Last().Url, "Fn", "Fw")));
  EXPECT_EQ(client.Last().Title, "Test Site Next");
  const size_t asked = site_->Server().RequestCount();
  ASSERT_TRUE(IsPage(client.Page(client.Last().Url, "Fn", "Re")));
  EXPECT_EQ(client.Last().Title, "Test Site Next");
  EXPECT_GT(site_->Server().RequestCount(), asked); // fetched again
}

TEST_F(RenderServerTest, WhatAPageFetchesAfterItsLoadIsShown) {
  TClient client = Client("xi");
  // Its two requests after the load event take over half a second; the picture waits for them,
  // after a navigation and after an action that loads the page again.
  ASSERT_TRUE(IsPage(client.Page(Url("afterload.html"))));
  EXPECT_EQ(client.Last().Title, "Test Site Results Shown");
  ASSERT_TRUE(IsPage(client.Page(client.Last().Url, "Fn", "Re")));
  EXPECT_EQ(client.Last().Title, "Test Site Results Shown");
  // A request that never ends is waited for only so long: the page is shown as it stands.
  ASSERT_TRUE(IsPage(client.Page(Url("afterload.html?never"))));
  EXPECT_EQ(client.Last().Title, "Test Site After Load");
}

TEST_F(RenderServerTest, BackOnTheFirstPageKeepsThePage) {
  TClient client = Client("mu");
  ASSERT_TRUE(IsPage(client.Page(Url("next.html"))));
  for (const char* step : {"Bk", "Fw", "Bk"}) {
    ASSERT_TRUE(IsPage(client.Page(client.Last().Url, "Fn", step))) << step;
    EXPECT_EQ(client.Last().Url, Url("next.html")) << step;
    EXPECT_EQ(client.Last().Title, "Test Site Next") << step;
  }
  // ReGet from there still works: the client never got to about:blank.
  ASSERT_TRUE(IsPage(client.Page(client.Last().Url, "Fn", "St")));
  EXPECT_EQ(client.Last().Title, "Test Site Next");
}

TEST_F(RenderServerTest, PositionLookupNamesTheLinkUnderThePoint) {
  TClient client = Client("gamma");
  ASSERT_TRUE(IsPage(client.Page(Url("index.html"))));
  std::string pos = client.Last().MapPath;
  pos.replace(0, 5, "/pos/");
  auto link = ParsePosAnswer(client.Get(pos + "?50,30").Body);
  ASSERT_TRUE(link);
  EXPECT_EQ(link->Link, Url("next.html"));
  EXPECT_EQ(link->LinkRect.Left, 10);
  EXPECT_EQ(link->LinkRect.Top, 10);
  EXPECT_EQ(link->LinkRect.Right, 210);
  EXPECT_EQ(link->LinkRect.Bottom, 50);
  EXPECT_FALSE(ParsePosAnswer(client.Get(pos + "?600,400").Body));      // nothing there
  EXPECT_FALSE(ParsePosAnswer(client.Get("/pos/0000.map?50,30").Body)); // not our map

  // At zoom 2 the page is painted twice as large: picture points are twice the page's.
  ASSERT_TRUE(IsPage(client.Page(Url("index.html"), "", "", "png", 640, 480, 480, "2.0")));
  EXPECT_EQ(client.Picture().Pixels.Width, 640);
  auto zoomed = ParsePosAnswer(client.Get(pos + "?100,60").Body);
  ASSERT_TRUE(zoomed);
  EXPECT_EQ(zoomed->Link, Url("next.html"));
  EXPECT_EQ(zoomed->LinkRect.Left, 20);
  EXPECT_EQ(zoomed->LinkRect.Top, 20);
  EXPECT_EQ(zoomed->LinkRect.Right, 420);
  EXPECT_EQ(zoomed->LinkRect.Bottom, 100);
  EXPECT_FALSE(ParsePosAnswer(client.Get(pos + "?300,110").Body)); // beside it now
  ASSERT_TRUE(IsPage(client.Click(400, 90, 400, 90)));
  EXPECT_EQ(client.Last().Title, "Test Site Next");
}

TEST_F(RenderServerTest, DragSelectsTextThatCopyTextReturns) {
  TClient client = Client("delta");
  ASSERT_TRUE(IsPage(client.Page(Url("index.html"))));
  ASSERT_TRUE(IsPage(client.Click(11, 112, 130, 112)));
  TReply copied = client.Get("/clip/?copy");
  ASSERT_GE(copied.Body.size(), 3u);
  EXPECT_EQ(copied.Body.front(), '"');
  EXPECT_TRUE(copied.Body.substr(1).starts_with("Some words")) << copied.Body;
  EXPECT_EQ(client.Get("/clip/").Body, copied.Body);
}

TEST_F(RenderServerTest, NewWindowsDialogsAndThePagesClipboardStayInTheOneTab) {
  TClient client = Client("beta");
  ASSERT_TRUE(IsPage(client.Page(Url("popup.html"))));
  // A button that writes to the clipboard: "Get Server Clipboard" gives its text.
  ASSERT_TRUE(IsPage(client.Click(100, 100, 100, 100)));
  EXPECT_EQ(client.Get("/clip/").Body, "\"copied by the page\"");
  // A confirmation nobody can answer is accepted instead of holding the page.
  ASSERT_TRUE(IsPage(client.Click(100, 160, 100, 160)));
  EXPECT_EQ(client.Last().Title, "Confirmed");
  // A link into a new window opens its page in the client's tab.
  ASSERT_TRUE(IsPage(client.Click(50, 30, 50, 30)));
  EXPECT_EQ(client.Last().Title, "Test Site Next");
}

TEST_F(RenderServerTest, OneClientsClipboardIsNotSeenByAnother) {
  TClient other = Client("iota");
  ASSERT_TRUE(IsPage(other.Page(Url("index.html"))));
  TClient writer = Client("alpha");
  ASSERT_TRUE(IsPage(writer.Page(Url("popup.html"))));
  ASSERT_TRUE(IsPage(writer.Click(100, 100, 100, 100))); // the page writes its clipboard
  EXPECT_EQ(writer.Get("/clip/").Body, "\"copied by the page\"");
  EXPECT_EQ(other.Get("/clip/").Body.find("copied by the page"), std::string::npos);
  // Nor does a page of the other client read it through the page's own clipboard interface.
  ASSERT_TRUE(IsPage(other.Page(Url("popup.html"))));
  EXPECT_EQ(other.Get("/clip/").Body.find("copied by the page"), std::string::npos);
}

TEST_F(RenderServerTest, TypedTextAndReturnSubmitTheForm) {
  TClient client = Client("epsilon");
  ASSERT_TRUE(IsPage(client.Page(Url("form.html"))));
  ASSERT_TRUE(IsPage(client.Click(100, 25, 100, 25))); // into the text field
  ASSERT_TRUE(IsPage(client.Page(client.Last().Url, "k", "amiga 500")));
  ASSERT_TRUE(IsPage(client.Page(client.Last().Url, "Fn", "Rt")));
  EXPECT_EQ(client.Last().Title, "Found: amiga 500");
  EXPECT_EQ(client.Last().Url, Url("search?q=amiga+500"));
}

TEST_F(RenderServerTest, PageDownAndUpByTheViewHeightAndTheWholePage) {
  TClient client = Client("zeta");
  ASSERT_TRUE(IsPage(client.Page(Url("tall.html"), "", "", "png", 640, 300, 250)));
  EXPECT_EQ(client.Last().Title, "Tall at 0");
  ASSERT_TRUE(IsPage(client.Page(client.Last().Url, "Fn", "Pd", "png", 640, 300, 250)));
  EXPECT_EQ(client.Last().Title, "Tall at 250");
  ASSERT_TRUE(IsPage(client.Page(client.Last().Url, "Fn", "Pd", "png", 640, 300, 250)));
  EXPECT_EQ(client.Last().Title, "Tall at 500");
  ASSERT_TRUE(IsPage(client.Page(client.Last().Url, "Fn", "Pu", "png", 640, 300, 250)));
  EXPECT_EQ(client.Last().Title, "Tall at 250");
  // Cursor down and up scroll as the page's own keys do (by Chromium's step of 40 pixels).
  ASSERT_TRUE(IsPage(client.Page(client.Last().Url, "Fn", "v", "png", 640, 300, 250)));
  EXPECT_EQ(client.Last().Title, "Tall at 290");
  ASSERT_TRUE(IsPage(client.Page(client.Last().Url, "Fn", "^", "png", 640, 300, 250)));
  EXPECT_EQ(client.Last().Title, "Tall at 250");
  // A "#" address within the same page: nothing loads, the tab shows the address.
  ASSERT_TRUE(IsPage(client.Page(Url("tall.html#end"), "", "", "png", 640, 300, 250)));
  EXPECT_EQ(client.Last().Url, Url("tall.html#end"));
  EXPECT_EQ(client.Picture().Pixels.Height, 300);
  // h = 0: the whole page in one picture.
  ASSERT_TRUE(IsPage(client.Page(client.Last().Url, "Fn", "St", "png", 640, 0, 250)));
  TDecodedPicture whole = client.Picture();
  EXPECT_EQ(whole.Pixels.Width, 640);
  EXPECT_EQ(whole.Pixels.Height, 5000);
  // After it, a page as tall as the view (a link of 100vh) and the short page it links to come
  // out as tall as the view, whether loaded by the form or by a click.
  ASSERT_TRUE(IsPage(client.Page(Url("link.html"), "", "", "png", 640, 0, 250)));
  EXPECT_EQ(client.Picture().Pixels.Height, 250);
  ASSERT_TRUE(IsPage(client.Page(Url("tall.html"), "", "", "png", 640, 0, 250)));
  EXPECT_EQ(client.Picture().Pixels.Height, 5000);
  // Its link at the top, clicked on the 5000 pixel picture.
  ASSERT_TRUE(IsPage(client.Click(10, 5, 10, 5)));
  EXPECT_EQ(client.Last().Title, "Test Site Next");
  EXPECT_EQ(client.Picture().Pixels.Height, 250);
}

TEST_F(RenderServerTest, DownloadOfferAndItsFile) {
  TClient client = Client("eta");
  ASSERT_TRUE(IsPage(client.Page(Url("index.html"))));
  ASSERT_TRUE(IsPage(client.Click(50, 240, 50, 240)));
  EXPECT_EQ(client.Last().Title, "Test Site Home"); // the page stays
  ASSERT_TRUE(client.Last().DownloadLink.starts_with(server_->BaseUrl() + "/dl/"))
      << client.Last().DownloadLink;
  EXPECT_TRUE(client.Last().DownloadLink.ends_with("/file.zip"));
  EXPECT_EQ(client.Last().DownloadMime, "application/zip");
  // The client's download manager fetches it without the token.
  TReply file = client.Get(client.Last().DownloadLink, false);
  EXPECT_EQ(file.Status, 200);
  EXPECT_EQ(file.Body, test::TTestSite::DownloadBytes());
  // The offer is made once, not again with the next picture.
  ASSERT_TRUE(IsPage(client.Page(client.Last().Url, "Fn", "St")));
  EXPECT_EQ(client.Last().DownloadLink, "");
  EXPECT_EQ(client.Get("/dl/00000000000000000000000000000000/file.zip", false).Status, 404);
}

TEST_F(RenderServerTest, AFileThatFailedOnceIsOfferedWithItsOwnType) {
  TClient client = Client("iota");
  ASSERT_TRUE(IsPage(client.Page(Url("late.zip")))); // the error page is shown
  EXPECT_EQ(client.Last().DownloadLink, "");
  ASSERT_TRUE(IsPage(client.Page(Url("late.zip"))));
  EXPECT_TRUE(client.Last().DownloadLink.ends_with("/late.zip")) << client.Last().DownloadLink;
  EXPECT_EQ(client.Last().DownloadMime, "application/zip");
}

TEST_F(RenderServerTest, WrongTokensAndOtherClientsPicturesAreRefused) {
  TClient alpha = Client("alpha");
  ASSERT_TRUE(IsPage(alpha.Page(Url("next.html"))));
  for (const char* token : {"wrong", "", "alph", "alphaa"}) {
    TClient stranger = Client(token);
    EXPECT_EQ(stranger.Page(Url("index.html")).Status, 401) << token;
    EXPECT_EQ(stranger.Get(alpha.Last().PicturePath).Status, 401) << token;
  }
  // Another client with a good token does not see alpha's picture.
  EXPECT_EQ(Client("theta").Get(alpha.Last().PicturePath).Status, 404);
  EXPECT_EQ(alpha.Get(alpha.Last().PicturePath).Status, 200);
}

TEST_F(RenderServerTest, BadInputIsAnsweredWithClearErrorsAndTheServerKeepsServing) {
  TClient client = Client("theta");
  const std::pair<TFormFields, const char*> forms[] = {
      {{{"w", "100"}}, "no url"},
      {{{"url", Url("index.html")}, {"w", "100000"}}, "w must be"},
      {{{"url", Url("index.html")}, {"h", "99999999"}}, "h must be"},
      {{{"url", "file:///etc/passwd"}}, "not file:"},
      {{{"url", "chrome://settings"}}, "not chrome:"},
      {{{"url", "view-source:" + Url("index.html")}}, "not view-source:"},
      {{{"url", "data:text/html,<b>x</b>"}}, "not data:"},
      // Past the typed-text limit, yet within what the server reads of a form.
      {{{"url", Url("index.html")}, {"k", std::string(20001, '%')}}, "text is too long"},
  };
  for (const auto& [fields, error] : forms) {
    TReply reply = client.Post(fields);
    EXPECT_EQ(reply.Status, 200);
    EXPECT_FALSE(reply.Body.starts_with("<HTML>"));
    EXPECT_NE(reply.Body.find(error), std::string::npos) << reply.Body;
  }
  EXPECT_EQ(client.Get("/no/such/path").Status, 404);
  // A click before this client has any page.
  EXPECT_NE(client.Get("/map/1234.map?1,1,1,1").Body.find("no longer open"), std::string::npos);

  // A page whose server never answers: a clear error after the load time-out.
  TReply never = client.Page(Url("never"));
  EXPECT_NE(never.Body.find("did not answer"), std::string::npos) << never.Body;
  // A page that never finishes loading is shown as far as it rendered.
  TReply slow = client.Page(Url("slow.html"));
  ASSERT_TRUE(IsPage(slow)) << slow.Body;
  EXPECT_EQ(client.Last().Title, "Test Site Slow");
  ASSERT_TRUE(IsPage(client.Page(Url("next.html"))));
  EXPECT_EQ(client.Last().Title, "Test Site Next");
}

TEST_F(RenderServerTest, LoadsAfterScriptRedirectsAndManyWindowsAreWaitedForAsBefore) {
  // Every load below finishes at once; a load wait that went out of step would last until the
  // load time-out (3 s here) instead.
  const auto bound = std::chrono::milliseconds(2000);
  TClient client = Client("kappa");
  auto timedLoad = [&](const std::string& page) {
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(IsPage(client.Page(Url(page)))) << page;
    return std::chrono::steady_clock::now() - start;
  };
  timedLoad("index.html");
  EXPECT_LT(timedLoad("next.html"), bound);
  for (const char* page : {"redirect.html", "windows.html", "blocked.html"}) {
    timedLoad(page);
    EXPECT_LT(timedLoad("index.html"), bound) << "after " << page;
    EXPECT_EQ(client.Last().Title, "Test Site Home");
    EXPECT_LT(timedLoad("next.html"), bound) << "after " << page;
  }
  // The redirect's target is what is shown.
  ASSERT_TRUE(IsPage(client.Page(Url("redirect.html"))));
  EXPECT_EQ(client.Last().Title, "Test Site Next");
}

// Whether a process of the server's Chromium keeps a processor busy: over half a second, one of
// them used more than half of it.
bool ChromiumBusy(pid_t browser) {
  std::map<pid_t, long long> before;
  for (pid_t pid : test::ProcessTree(browser)) {
    before[pid] = test::CpuTicks(pid);
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  for (const auto& [pid, ticks] : before) {
    if (test::CpuTicks(pid) - ticks > ::sysconf(_SC_CLK_TCK) / 4) {
      return true;
    }
  }
  return false;
}

// Waits up to 15 s for Chromium to be busy (or quiet); whether it came to be.
bool ChromiumComesTo(pid_t browser, bool busy) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
  while (std::chrono::steady_clock::now() < deadline) {
    if (ChromiumBusy(browser) == busy) {
      return true;
    }
  }
  return false;
}

TEST_F(RenderServerTest, AHungPageIsAnsweredInTimeAndTheClientGoesOnInAFreshTab) {
  TClient client = Client("lambda");
  ASSERT_TRUE(IsPage(client.Page(Url("index.html"))));
  const pid_t browser = server_->BrowserPid();
  auto answeredInTime = [&](auto request) {
    const auto start = std::chrono::steady_clock::now();
    TReply reply = request();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
    EXPECT_FALSE(IsPage(reply));
    EXPECT_NE(reply.Body.find("stopped responding"), std::string::npos) << reply.Body;
  };
  // A script that never ends, from the start of the page.
  answeredInTime([&] { return client.Page(Url("endless.html")); });
  EXPECT_TRUE(ChromiumComesTo(browser, false)) << "the hung page's renderer still runs";
  // The old picture of the last good page still takes a drag, in a fresh tab on that page, and
  // "Copy Text" gives what it selected.
  ASSERT_TRUE(IsPage(client.Click(11, 112, 130, 112)));
  EXPECT_EQ(client.Last().Url, Url("index.html"));
  EXPECT_TRUE(client.Get("/clip/?copy").Body.starts_with("\"Some words")) << client.Last().Url;
  ASSERT_TRUE(IsPage(client.Page(Url("next.html"))));
  EXPECT_EQ(client.Last().Title, "Test Site Next");

  // A page that starts an endless loop 300 ms after its load: its picture comes, the PageDown
  // after the loop began is answered in time, and the next page loads.
  ASSERT_TRUE(IsPage(client.Page(Url("lateloop.html"))));
  EXPECT_EQ(client.Last().Title, "Test Site Late Loop");
  ASSERT_TRUE(ChromiumComesTo(browser, true));
  answeredInTime([&] { return client.Page(client.Last().Url, "Fn", "Pd"); });
  EXPECT_TRUE(ChromiumComesTo(browser, false));
  ASSERT_TRUE(IsPage(client.Page(Url("index.html"))));
  EXPECT_EQ(client.Last().Title, "Test Site Home");
}

TEST_F(RenderServerTest, ClientsDoNotWaitForEachOther) {
  // One client's page hangs until the load time-out; another's loads meanwhile.
  const size_t before = site_->Server().RequestCount();
  auto hanging = std::async(std::launch::async, [] { return Client("alpha").Page(Url("never")); });
  ASSERT_TRUE(site_->Server().WaitForRequests(before + 1, std::chrono::seconds(10)));
  TClient other = Client("beta");
  ASSERT_TRUE(IsPage(other.Page(Url("next.html"))));
  EXPECT_EQ(hanging.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
  EXPECT_NE(hanging.get().Body.find("did not answer"), std::string::npos);
}

TEST_F(RenderServerTest, AnIdleTabIsClosed) {
  // A server of its own, whose tabs are closed after a second unused.
  TRenderOptions options;
  options.Port = 0;
  options.IdleTabSeconds = 1;
  TRenderServer quick(options);
  quick.Start();
  TClient client(quick.BaseUrl(), "");
  ASSERT_TRUE(IsPage(client.Page(Url("index.html"))));
  EXPECT_EQ(quick.TabCount(), 1u);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (quick.TabCount() > 0 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_EQ(quick.TabCount(), 0u);
  // Its page is gone with it; a new request opens a new tab.
  EXPECT_NE(client.Click(50, 30, 50, 30).Body.find("no longer open"), std::string::npos);
  EXPECT_TRUE(IsPage(client.Page(Url("next.html"))));
}

TEST_F(RenderServerTest, AClientThatHangsUpEndsItsRequestsWork) {
  // A server of its own with the usual load time-out, so that waiting it out would show.
  TRenderOptions options;
  options.Port = 0;
  TRenderServer server(options);
  server.Start();
  TClient client(server.BaseUrl(), "");
  ASSERT_TRUE(IsPage(client.Page(Url("index.html"))));
  // The same client (by its address) asks for a page that never comes, and hangs up (Stop).
  const std::string form = BuildFormBody(
      {{"url", Url("never")}, {"w", "640"}, {"h", "480"}, {"mh", "480"}, {"t", "png"}});
  const size_t before = site_->Server().RequestCount();
  test::THostileRenderClient stopper("127.0.0.1", server.Port(), "127.0.0.1");
  const int fd = stopper.SendAndHold(
      "POST / HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: " + std::string(kFormContentType) +
      "\r\nContent-Length: " + std::to_string(form.size()) + "\r\n\r\n" + form);
  ASSERT_GE(fd, 0);
  ASSERT_TRUE(site_->Server().WaitForRequests(before + 1, std::chrono::seconds(10)));
  std::this_thread::sleep_for(std::chrono::milliseconds(300)); // the user's pause before Stop
  ::close(fd);
  // A click on a link of the page shown is answered without waiting out the abandoned load.
  const auto clicked = std::chrono::steady_clock::now();
  ASSERT_TRUE(IsPage(client.Click(50, 30, 50, 30)));
  EXPECT_LT(std::chrono::steady_clock::now() - clicked, std::chrono::seconds(5));
  EXPECT_EQ(client.Last().Title, "Test Site Next");
}

TEST_F(RenderServerTest, APictureLargerThanThePictureMemoryIsRefusedAndSmallerOnesServed) {
  TRenderOptions options;
  options.Port = 0;
  options.PictureMemoryMiB = 2; // a 640 x 480 picture takes 1.2 MB of it, a 1024 x 768 one 3.1
  TRenderServer server(options);
  server.Start();
  TClient client(server.BaseUrl(), "");
  for (int i = 0; i < 2; ++i) { // each gives its share back
    ASSERT_TRUE(IsPage(client.Page(Url("index.html"))));
  }
  const auto asked = std::chrono::steady_clock::now();
  const TReply large = client.Page(Url("index.html"), "", "", "png", 1024, 768, 768);
  EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::seconds(5)); // not waited for
  EXPECT_FALSE(IsPage(large));
  EXPECT_NE(large.Body.find("more memory than the server allows all pictures at once (2 MiB)"),
            std::string::npos)
      << large.Body;
}

// Last: it ends the browser that all tests share.
TEST_F(RenderServerTest, ChromiumKilledMidRequestIsRestartedWithAClearError) {
  ASSERT_TRUE(IsPage(Client("alpha").Page(Url("index.html")))); // a tab that stays open
  const int startsBefore = server_->BrowserStarts();
  const size_t before = site_->Server().RequestCount();
  auto hanging = std::async(std::launch::async, [] { return Client("gamma").Page(Url("never")); });
  ASSERT_TRUE(site_->Server().WaitForRequests(before + 1, std::chrono::seconds(10)));
  const pid_t killed = server_->BrowserPid();
  ::kill(killed, SIGKILL);
  TReply reply = hanging.get();
  // Reaped at once, although other clients' tabs of that browser are still open.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (test::IsZombie(killed) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_FALSE(test::IsZombie(killed));
  EXPECT_FALSE(reply.Body.starts_with("<HTML>"));
  EXPECT_NE(reply.Body.find("browser ended unexpectedly"), std::string::npos) << reply.Body;
  EXPECT_GT(server_->BrowserStarts(), startsBefore);
  // The same client and another one are served again.
  TClient gamma = Client("gamma");
  ASSERT_TRUE(IsPage(gamma.Page(Url("index.html"))));
  ASSERT_TRUE(IsPage(gamma.Click(50, 30, 50, 30)));
  EXPECT_EQ(gamma.Last().Title, "Test Site Next");
  EXPECT_TRUE(IsPage(Client("alpha").Page(Url("index.html"))));
}

// After the previous test: Chromium was restarted under clients that had a page.
TEST_F(RenderServerTest, AfterARestartAnOldPictureLeadsToItsPageAndBackKeepsIt) {
  TClient client = Client("nu");
  ASSERT_TRUE(IsPage(client.Page(Url("index.html"))));
  ::kill(server_->BrowserPid(), SIGKILL);
  // The next request of another client notices the end and starts Chromium again.
  const int starts = server_->BrowserStarts();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (server_->BrowserStarts() == starts && std::chrono::steady_clock::now() < deadline) {
    Client("alpha").Page(Url("next.html"));
  }
  ASSERT_GT(server_->BrowserStarts(), starts);
  // A click on the old picture: the link of the old page is followed.
  ASSERT_TRUE(IsPage(client.Click(50, 30, 50, 30)));
  EXPECT_EQ(client.Last().Title, "Test Site Next");
  ASSERT_TRUE(IsPage(client.Page(client.Last().Url, "Fn", "Bk")));
  EXPECT_EQ(client.Last().Title, "Test Site Home");
  ASSERT_TRUE(IsPage(client.Page(client.Last().Url, "Fn", "Bk")));
  EXPECT_EQ(client.Last().Title, "Test Site Home");
}

} // namespace
} // namespace orvani::render
