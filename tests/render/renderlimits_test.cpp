// orvani-render's limits per client on real Chromium: downloads cut at the size cap and removed,
// a download the page started on its own kept small until the client asks for it, a page that
// holds memory past the cap ended with a clear error, and the drawers of killed runs removed at
// start. The server runs with small caps in a scratch TMPDIR, so that its drawers can be seen.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <sstream>
#include <thread>

#include "platform/net/httpclient.h"
#include "protocol/formbody.h"
#include "protocol/wrphtml.h"
#include "render/renderserver.h"
#include "support/childprocess.h"
#include "support/scopedenv.h"
#include "support/scratchdir.h"
#include "support/testsite.h"

namespace orvani::render {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

struct TReply {
  int Status = 0;
  std::string Body;
};

class RenderLimitsTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    scratch_ = new test::TScratchDir();
    tmpdir_ = new test::TScopedEnv("TMPDIR", scratch_->Path());
    site_ = new test::TTestSite();
    server_ = new TRenderServer(Options());
    server_->Start();
  }
  static void TearDownTestSuite() {
    delete server_;
    delete site_;
    delete tmpdir_;
    delete scratch_;
  }
  static TRenderOptions Options() {
    TRenderOptions options;
    options.Port = 0;
    options.Tokens = {"alpha", "beta", "gamma"};
    options.LoadTimeoutMs = 3000;
    options.MaxDownloadMiB = 32;
    options.MaxTabMemoryMiB = 256;
    return options;
  }

  static TReply Get(const std::string& url, const std::string& token = "") {
    THttpClient http;
    if (!token.empty()) {
      http.SetRequestHeader("Bearer", token);
    }
    std::ostringstream body;
    http.Get(url.starts_with("http") ? url : server_->BaseUrl() + url, body);
    return {http.ResponseStatusCode(), body.str()};
  }
  static TReply Page(const std::string& token, const std::string& url,
                     const std::string& action = "") {
    THttpClient http;
    http.SetRequestHeader("Bearer", token);
    TFormFields fields = {{"url", url}, {"w", "640"}, {"h", "480"}, {"t", "png"}};
    if (!action.empty()) {
      fields.push_back({"Fn", action});
    }
    std::ostringstream body;
    http.Post(server_->BaseUrl() + "/", kFormContentType, BuildFormBody(fields), body);
    return {http.ResponseStatusCode(), body.str()};
  }
  // The page again (without loading it anew) until its answer offers a download; the offer.
  static std::string OfferOf(const std::string& token, const std::string& url, TReply reply) {
    const auto deadline = std::chrono::steady_clock::now() + 15s;
    while (ReadWrpAnswer(reply.Body).DownloadLink.empty() &&
           std::chrono::steady_clock::now() < deadline) {
      reply = Page(token, url, "St");
    }
    return ReadWrpAnswer(reply.Body).DownloadLink;
  }
  // The files in the download drawers of the running servers.
  static std::vector<std::string> DownloadedFiles() {
    std::vector<std::string> files;
    for (const auto& drawer : fs::directory_iterator(scratch_->Path())) {
      std::error_code none;
      for (const auto& file : fs::directory_iterator(drawer.path() / "downloads", none)) {
        files.push_back(file.path().string());
      }
    }
    return files;
  }
  static bool NoDownloadedFilesWithin(std::chrono::seconds bound) {
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (!DownloadedFiles().empty() && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(50ms);
    }
    return DownloadedFiles().empty();
  }

  static test::TScratchDir* scratch_;
  static test::TScopedEnv* tmpdir_;
  static test::TTestSite* site_;
  static TRenderServer* server_;
};

test::TScratchDir* RenderLimitsTest::scratch_ = nullptr;
test::TScopedEnv* RenderLimitsTest::tmpdir_ = nullptr;
test::TTestSite* RenderLimitsTest::site_ = nullptr;
TRenderServer* RenderLimitsTest::server_ = nullptr;

TEST_F(RenderLimitsTest, AClickedDownloadLargerThanTheCapIsCutAndRemoved) {
  const std::string url = site_->Url("bigfile.html");
  ASSERT_EQ(Page("alpha", url).Status, 200);
  TReply clicked;
  {
    THttpClient http;
    http.SetRequestHeader("Bearer", "alpha");
    std::ostringstream body;
    const TWrpAnswer page = ReadWrpAnswer(Page("alpha", url, "St").Body);
    http.Get(server_->BaseUrl() + page.MapPath + "?50,20,50,20", body);
    clicked = {http.ResponseStatusCode(), body.str()};
  }
  const std::string offer = OfferOf("alpha", url, clicked);
  ASSERT_FALSE(offer.empty()) << clicked.Body;
  const TReply file = Get(offer);
  EXPECT_EQ(file.Status, 410);
  EXPECT_NE(file.Body.find("limit of 32 MiB"), std::string::npos) << file.Body;
  EXPECT_TRUE(NoDownloadedFilesWithin(10s)) << DownloadedFiles().front();
}

TEST_F(RenderLimitsTest, ADownloadThePageStartsItselfIsKeptOnlySmallUntilAskedFor) {
  // A small one is kept whole and served once; the offer is then taken, and its file gone.
  const std::string small = site_->Url("autodownload.html?file.zip");
  const std::string smallOffer = OfferOf("beta", small, Page("beta", small));
  ASSERT_FALSE(smallOffer.empty());
  TReply file = Get(smallOffer);
  EXPECT_EQ(file.Status, 200);
  EXPECT_EQ(file.Body, test::TTestSite::DownloadBytes());
  EXPECT_EQ(Get(smallOffer).Status, 404);
  EXPECT_TRUE(NoDownloadedFilesWithin(10s)) << DownloadedFiles().front();
  // A large one is cut at the small bound, below the cap: nobody asked for it.
  const std::string big = site_->Url("autodownload.html");
  const std::string bigOffer = OfferOf("beta", big, Page("beta", big));
  ASSERT_FALSE(bigOffer.empty());
  EXPECT_TRUE(NoDownloadedFilesWithin(10s)) << DownloadedFiles().front();
  file = Get(bigOffer);
  EXPECT_EQ(file.Status, 410);
  EXPECT_NE(file.Body.find("without a click"), std::string::npos) << file.Body;
}

TEST_F(RenderLimitsTest, APageHoldingMemoryPastTheCapIsEndedAndTheClientTold) {
  const std::string url = site_->Url("hog.html");
  TReply reply = Page("gamma", url);
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  while (reply.Body.find("more memory than the server allows") == std::string::npos &&
         std::chrono::steady_clock::now() < deadline) {
    reply = Page("gamma", url, "St");
  }
  EXPECT_NE(reply.Body.find("(256 MiB) and was ended"), std::string::npos) << reply.Body;
  // The client goes on with another page in a new tab.
  const TWrpAnswer next = ReadWrpAnswer(Page("gamma", site_->Url("next.html")).Body);
  EXPECT_FALSE(next.PicturePath.empty());
}

// Whether another process holds the drawer's lock.
bool LockHeld(const fs::path& drawer) {
  const int fd = ::open((drawer / "in-use.lock").c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    return false;
  }
  const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
  ::close(fd);
  return held;
}

TEST_F(RenderLimitsTest, TheDrawerOfAKilledRunIsRemovedAtStartAndARunningServersIsKept) {
  auto drawers = [] {
    std::set<fs::path> all;
    for (const auto& d : fs::directory_iterator(scratch_->Path())) {
      all.insert(d.path());
    }
    return all;
  };
  const auto before = drawers();
  ASSERT_EQ(before.size(), 1u); // the running server's
  std::vector<std::string> environment = {"TMPDIR=" + scratch_->Path(), "HOME=" + scratch_->Path()};
  test::TChildProcess killed(ORVANI_RENDER_EXE, {"--port", "0"}, environment);
  ASSERT_TRUE(killed.WaitForOutput("listening on", 30s)) << killed.Output();
  killed.Signal(SIGKILL);
  int code = 0;
  ASSERT_TRUE(killed.WaitForExit(10s, code));
  fs::path left;
  for (const auto& d : drawers()) {
    if (!before.contains(d)) {
      left = d;
    }
  }
  ASSERT_FALSE(left.empty());
  // Its Chromium ends once its pipe has closed, and with it the last hold of the lock.
  const auto deadline = std::chrono::steady_clock::now() + 20s;
  while (LockHeld(left) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(50ms);
  }
  ASSERT_FALSE(LockHeld(left));
  // A drawer of someone else's naming is no business of ours.
  scratch_->WriteFile("orvani-render-notes.txt", "a file, not a drawer");
  {
    TRenderServer next(Options());
    EXPECT_FALSE(fs::exists(left));
    EXPECT_TRUE(fs::exists(*before.begin())); // in use by the running server
    EXPECT_TRUE(fs::exists(scratch_->Path() + "/orvani-render-notes.txt"));
  }
  EXPECT_TRUE(fs::exists(*before.begin()));
}

} // namespace
} // namespace orvani::render
