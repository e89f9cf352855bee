// The page cycle's owner without a window, against the rendering-server double: form requests and
// clicks built in one place, the URL check, the take-over of a result as the page shown, failed
// and stray results, a second request that supersedes the first, and the stop rescue.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "browser/pageloads.h"
#include "platform/net/services.h"
#include "platform/os/drawers.h"
#include "settings/prefsunit.h"
#include "support/fetchharness.h"
#include "support/scratchdir.h"
#include "support/wrpserverdouble.h"

namespace orvani {
namespace {

using test::TFetchHarness;
using test::TWrpDoubleConfig;
using test::TWrpServerDouble;

// The window as the page cycle sees it: fixed sizes and a log of what was done to it.
struct TFakeView : TPageLoadView {
  // The setters below append here and the getters do not, so comparing the whole log checks both
  // the order of visible changes and that nothing else was done.
  std::vector<std::string> log;
  std::string shownUrl;
  // Its address stands for the screen and its value is not read; tests compare &screenMark with
  // the Screen pointer kept in a request record.
  int screenMark = 0;

  int32_t PageViewWidth() const override { return 640; }
  int32_t PageViewHeight() const override { return 400; }
  bool DownloadBarShown() const override { return false; }
  int32_t DownloadBarHeight() const override { return 0; }
  // The status bar counts as shown with 20 pixels, yet the form requests below are expected to ask
  // h=400 rather than 380 or 420, which pins that its height stays out of the size.
  bool StatusBarShown() const override { return true; }
  int32_t StatusBarHeight() const override { return 20; }
  std::string GetZoom() const override { return "1.0"; }
  std::string CurrentPageUrl() const override { return shownUrl; }
  TScreenRef Screen() const override { return &screenMark; }
  void EnterLoadingState() override { log.push_back("EnterLoadingState"); }
  void AutoHideStatus(bool hide) override {
    log.push_back(std::string("AutoHideStatus ") + (hide ? "true" : "false"));
  }
  void SetStatusText(const std::string& text) override { log.push_back("Status " + text); }
};

class PageLoads : public ::testing::Test {
protected:
  // The callback plays the window's part for each result: take it, note its error, then end the
  // load. Outcome and error are pushed together, so the same index in both vectors means the same
  // result.
  void SetUp() override {
    TFetchHarness::UseServer(server.BaseUrl(), "");
    loads.OnResult = [this](TPageResult& result) {
      outcomes.push_back(loads.TakeResult(result));
      errors.push_back(result.ErrorText);
      loads.EndLoad();
    };
  }

  // Runs the GUI queue until count results have been handled.
  bool WaitForResults(size_t count) {
    // The count is a total since the test began, not a number of further results, so a test that
    // has loaded one page waits for 2.
    return harness.PumpUntil([&] { return outcomes.size() >= count; });
  }
  // True means that a result came, not that it was a good one: a load that ends as Failed also
  // returns true, so callers check outcomes themselves.
  bool Load(const std::string& url) {
    const size_t before = outcomes.size();
    return loads.Start(TPageAsk::Form("", "", url)) && WaitForResults(before + 1);
  }
  // Keeps the form requests alone, so at(1) is the second form however many pictures or maps were
  // fetched in between.
  std::vector<test::TRecordedRequest> Posts() const {
    std::vector<test::TRecordedRequest> posts;
    for (const auto& request : server.Requests()) {
      if (request.Method == "POST") {
        posts.push_back(request);
      }
    }
    return posts;
  }
  std::vector<std::string> PostedUrls() const {
    std::vector<std::string> urls;
    for (const auto& post : Posts()) {
      // Relies on url being the first field of a form; at(0) throws on a body without fields,
      // which fails the test instead of reading past the end.
      urls.push_back(test::FormFieldsOf(post).at(0).second);
    }
    return urls;
  }

  // Members are built in this order and destroyed in reverse: prefs needs the path from dir, and
  // loads works on view and prefs, so each must stand before its user.
  TWrpServerDouble server;
  TFetchHarness harness; // the calling thread as the GUI thread, with an empty "T:"
  test::TScratchDir dir;
  TGeneralPrefs prefs{dir / "Orvani.ini"};
  TFakeView view;
  TPageLoads loads{view, prefs};
  std::vector<TPageOutcome> outcomes;
  std::vector<std::string> errors;
};

TEST_F(PageLoads, AFormRequestIsBuiltSentAndTakenOverAsThePageShown) {
  ASSERT_TRUE(loads.Start(TPageAsk::Form("k", "a b&c_d", "https://typed.example/")));
  EXPECT_EQ(view.log, (std::vector<std::string>{"EnterLoadingState", "AutoHideStatus false"}));
  // The record exists as soon as Start returns, before the queue has run, so it can be examined
  // here; after the take-over the list is empty.
  ASSERT_EQ(loads.RunningRequests().size(), 1u);
  EXPECT_EQ(loads.RunningRequests()[0].Request->Screen, &view.screenMark);
  EXPECT_TRUE(loads.Running());
  ASSERT_TRUE(WaitForResults(1));
  EXPECT_EQ(outcomes[0], TPageOutcome::TakenOver) << errors[0];
  EXPECT_FALSE(loads.Running());
  EXPECT_TRUE(loads.RunningRequests().empty());
  EXPECT_EQ(loads.Shown().Url, "https://typed.example/");
  EXPECT_EQ(loads.Shown().MapPath, "/map/1.map");
  ASSERT_NE(loads.Shown().PictureObject, nullptr);
  EXPECT_TRUE(PathExists(ResolvePath(loads.Shown().ImageFile)));
  // The value "a b&c_d" covers the escaping: the space becomes %20, the ampersand %26 and the
  // underscore %5F. An unescaped ampersand would split the value into two fields.
  EXPECT_EQ(Posts().at(0).Body,
            "url=https%3A%2F%2Ftyped.example%2F&w=640&h=400&mh=400&z=1.0&t=png&c=64&lang=en"
            "&k=a%20b%26c%5Fd");
  EXPECT_EQ(loads.AskedSize(), (TFitToWindowSize{true, 640, true, 400}));
}

TEST_F(PageLoads, AnActionWithoutUrlIsForThePageShown) {
  ASSERT_TRUE(Load("https://shown.example/"));
  ASSERT_TRUE(loads.Start(TPageAsk::Form("Fn", "Re", "")));
  ASSERT_TRUE(WaitForResults(2));
  const auto fields = test::FormFieldsOf(Posts().at(1));
  ASSERT_FALSE(fields.empty());
  EXPECT_EQ(fields.front(), (std::pair<std::string, std::string>{"url", "https://shown.example/"}));
  EXPECT_EQ(fields.back(), (std::pair<std::string, std::string>{"Fn", "Re"}));
}

TEST_F(PageLoads, TheUrlCheckDecidesUnlessTheCallerHasChecked) {
  struct TCase {
    TPageAsk ask;
    bool started;
  };
  const std::vector<TCase> cases = {
      {TPageAsk::Form("", "", "no url"), false},
      {TPageAsk::Form("Fn", "Bk", ""), false}, // no page shown yet
      {TPageAsk::CheckedAddress("https://checked.example/"), true},
  };
  // The refused cases run first, while no page is shown and no request is running; a refusal must
  // also leave the view's log empty, so no loading state is entered for it.
  for (const TCase& c : cases) {
    view.log.clear();
    EXPECT_EQ(loads.Start(c.ask), c.started) << c.ask.Url;
    EXPECT_EQ(view.log.empty(), !c.started) << c.ask.Url;
  }
  ASSERT_TRUE(WaitForResults(1));
  // Comparing the whole list also proves that the two refused requests sent nothing.
  EXPECT_EQ(PostedUrls(), std::vector<std::string>{"https://checked.example/"});
  EXPECT_EQ(loads.RunningRequests().size(), 0u);
}

TEST_F(PageLoads, AClickGoesToTheMapOfThePageShown) {
  ASSERT_TRUE(Load("https://shown.example/"));
  view.log.clear();
  ASSERT_TRUE(loads.Start(TPageAsk::Click({100, 110}, {106, 110})));
  EXPECT_EQ(view.log, (std::vector<std::string>{"EnterLoadingState", "AutoHideStatus false"}));
  ASSERT_EQ(loads.RunningRequests().size(), 1u);
  // This refers into the running request's record, which goes away once the result is taken over,
  // so it must be read before the wait below.
  const TPageData& rec = *loads.RunningRequests()[0].Request;
  EXPECT_TRUE(rec.IsPosRequest);
  EXPECT_EQ((TRect{rec.X1, rec.Y1, rec.X2, rec.Y2}), (TRect{100, 110, 106, 110}));
  EXPECT_EQ(rec.Screen, &view.screenMark);
  ASSERT_TRUE(WaitForResults(2));
  EXPECT_EQ(outcomes[1], TPageOutcome::TakenOver);
  const auto clicks = server.RequestsTo("/map/");
  ASSERT_EQ(clicks.size(), 1u);
  // The path is the MapPath that the first load brought, and the two points follow it as
  // x1,y1,x2,y2.
  EXPECT_EQ(clicks[0].Target, "/map/1.map?100,110,106,110");
  EXPECT_EQ(loads.Shown().MapPath, "/map/2.map");
}

TEST_F(PageLoads, ANewPageReleasesThePictureFileOfTheOld) {
  ASSERT_TRUE(Load("https://first.example/"));
  // The path is copied out before the second load, because Shown() then describes the new page.
  const std::string firstFile = ResolvePath(loads.Shown().ImageFile);
  ASSERT_TRUE(PathExists(firstFile));
  ASSERT_TRUE(Load("https://second.example/"));
  EXPECT_FALSE(PathExists(firstFile));
  EXPECT_TRUE(PathExists(ResolvePath(loads.Shown().ImageFile)));
}

TEST_F(PageLoads, AFailedRequestKeepsThePageAndItsRecordStays) {
  ASSERT_TRUE(Load("https://good.example/"));
  // Holding a share keeps the old picture object alive, so the later pointer comparison cannot
  // match a new object that happens to reuse its address.
  const auto picture = loads.Shown().PictureObject;
  // Only the picture's answer is made to fail, so the request breaks after its form was posted,
  // and the error text combines this reason and status.
  server.Configure([](TWrpDoubleConfig& c) {
    c.PictureStatus = 404;
    c.PictureReason = "Not Found";
  });
  ASSERT_TRUE(Load("https://bad.example/"));
  EXPECT_EQ(outcomes[1], TPageOutcome::Failed);
  EXPECT_EQ(errors[1], "Error get Image Not Found(404)");
  EXPECT_EQ(loads.Shown().Url, "https://good.example/");
  EXPECT_EQ(loads.Shown().PictureObject, picture);
  EXPECT_EQ(loads.RunningRequests().size(), 1u);
  // The failed request's own picture file is gone; only the page shown keeps one.
  size_t files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(ResolvePath("T:"))) {
    files += entry.is_regular_file() ? 1 : 0;
  }
  EXPECT_EQ(files, 1u);
}

TEST_F(PageLoads, AResultWhoseRequestIsNoLongerRunningChangesNothing) {
  ASSERT_TRUE(Load("https://shown.example/"));
  TPageResult stray;
  stray.Request = 99;
  // Success and a filled page leave the unknown request number as the sole ground for turning the
  // result away.
  stray.Success = true;
  stray.Page = std::make_unique<TPageData>();
  stray.Page->Url = "https://stray.example/";
  EXPECT_EQ(loads.TakeResult(stray), TPageOutcome::NotRunning);
  EXPECT_EQ(loads.Shown().Url, "https://shown.example/");
  EXPECT_NE(stray.Page, nullptr); // left for its fetch to release
}

TEST_F(PageLoads, ASecondRequestSupersedesTheFirstWhichDeliversNothing) {
  server.Configure([](TWrpDoubleConfig& c) { c.StallPages = true; });
  ASSERT_TRUE(loads.Start(TPageAsk::Form("", "", "https://first.example/")));
  // The first request must be held at the server before the second starts; otherwise it could be
  // replaced before it was ever sent.
  ASSERT_TRUE(harness.PumpUntil([&] { return server.StalledNow() == 1; }));
  EXPECT_TRUE(loads.Fetching());
  server.Configure([](TWrpDoubleConfig& c) { c.StallPages = false; });
  ASSERT_TRUE(loads.Start(TPageAsk::Form("", "", "https://second.example/")));
  ASSERT_TRUE(WaitForResults(1));
  // The condition is never true, so this pumps for the full 200 ms and gives a late result of the
  // first request time to show up before the outcomes are compared.
  harness.PumpUntil([] { return false; }, std::chrono::milliseconds(200));
  EXPECT_EQ(outcomes, std::vector<TPageOutcome>{TPageOutcome::TakenOver});
  EXPECT_EQ(loads.Shown().Url, "https://second.example/");
  // The superseded request's record stays, as a failed one does.
  EXPECT_EQ(loads.RunningRequests().size(), 1u);
  server.ReleaseStalls();
}

TEST_F(PageLoads, StopEndsAStalledRequestAsAFailure) {
  server.Configure([](TWrpDoubleConfig& c) { c.StallPages = true; });
  ASSERT_TRUE(loads.Start(TPageAsk::Form("", "", "https://slow.example/")));
  ASSERT_TRUE(harness.PumpUntil([&] { return server.StalledNow() == 1; }));
  loads.Stop();
  // A stopped request still delivers one result, unlike a superseded one, so the owner gets its
  // chance to end the load.
  ASSERT_TRUE(WaitForResults(1));
  EXPECT_EQ(outcomes[0], TPageOutcome::Failed);
  EXPECT_FALSE(loads.Running());
  EXPECT_FALSE(loads.Fetching());
  server.ReleaseStalls();
}

TEST_F(PageLoads, TheStopRescuePostsThePlaceholderPage) {
  TFetchHarness::UseServer(server.BaseUrl(), "tok");
  // Copied after UseServer, so that putting it back leaves the double's address and token in place
  // and removes just the rescue address.
  const TServices saved = Services();
  TServices services = saved;
  services.StopRescueUrl = "http://www.example.com/";
  SetServices(services);
  loads.SendStopRescue();
  SetServices(saved);
  auto requests = server.Requests();
  // The queue is not pumped before this check, so the post must have reached the server by the
  // time SendStopRescue returns.
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].Method, "POST");
  EXPECT_EQ(requests[0].Target, "/");
  EXPECT_EQ(requests[0].Header("Bearer"), "tok");
  EXPECT_EQ(requests[0].Body,
            "url=http%3A%2F%2Fwww.example.com%2F&w=640&h=400&mh=400&z=1.0&t=png&c=64&lang=en");
}

} // namespace
} // namespace orvani
