// The whole program on the road of a page: orvani started as a process under the offscreen
// platform against the rendering-server double of this test, driven through its scripting port
// with the orvani-rx tool. A URL sent to the port is loaded ("Busy", then "Idle"), the server sees
// the form and headers a page request carries, the visit lands in the history day file, and
// "QUIT" ends the program after writing the settings file.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "support/childprocess.h"
#include "support/distributordouble.h"
#include "support/programscratch.h"
#include "support/wholefile.h"
#include "support/wrpserverdouble.h"

namespace orvani::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

struct TRxReply {
  int ExitCode = -1;
  std::string Output;
};

class PageRoad : public ::testing::Test {
protected:
  void SetUp() override {
    environment_ =
        scratch_.Environment({"QT_QPA_PLATFORM=offscreen", "ORVANI_PRINT_STARTUP_TIME=1"});
  }

  std::string Home(const std::string& name) const { return scratch_.Home(name); }

  // One command through the orvani-rx tool, as a script would send it.
  TRxReply Rx(const std::vector<std::string>& words) {
    std::vector<std::string> args{"ORVANI.1"};
    args.insert(args.end(), words.begin(), words.end());
    TChildProcess rx(ORVANI_RX_EXE, args, environment_);
    TRxReply reply;
    EXPECT_TRUE(rx.WaitForExit(60s, reply.ExitCode));
    reply.Output = rx.Output();
    return reply;
  }

  // Asks "GETSTATUS" until the answer is wanted; false when it never is within the bound.
  bool StatusBecomes(const std::string& wanted) {
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (std::chrono::steady_clock::now() < deadline) {
      const TRxReply reply = Rx({"GETSTATUS"});
      if (reply.ExitCode == 0 && reply.Output == wanted + "\n") {
        return true;
      }
    }
    return false;
  }

  TProgramScratch scratch_;
  std::vector<std::string> environment_;
  TWrpServerDouble server_;
};

TEST_F(PageRoad, UrlFromTheScriptingPortIsLoadedRecordedAndQuitWritesTheSettings) {
  WriteWholeFile(Home("Orvani.ini"), "[General]\nRecordHistory=1\n");
  WriteWholeFile(Home("Bookmarks.dat"), "Road\thttp://road.example/\r\nno tab\n");
  server_.Configure([](TWrpDoubleConfig& c) {
    c.Token = "road-token";
    c.StallPages = true;
  });
  TChildProcess orvani(ORVANI_EXE, {"WRPSERVER=" + server_.BaseUrl(), "WRPTOKEN=road-token"},
                       environment_);
  ASSERT_TRUE(orvani.WaitForOutput("Main window shown\n", 60s)) << orvani.Output();
  ASSERT_TRUE(StatusBecomes("Idle"));

  const TRxReply url = Rx({"URL", "http://example.com/road?x=1&y=2"});
  EXPECT_EQ(url.ExitCode, 0);
  EXPECT_EQ(url.Output, "");
  ASSERT_TRUE(server_.WaitForRequests(1, "/"));
  EXPECT_EQ(Rx({"GETSTATUS"}).Output, "Busy\n");
  server_.ReleaseStalls();
  ASSERT_TRUE(StatusBecomes("Idle"));

  // The page form request, byte for byte; the view's size is what the window has on this screen.
  std::vector<TRecordedRequest> posts;
  for (const TRecordedRequest& request : server_.Requests()) {
    if (request.Method == "POST") {
      posts.push_back(request);
    }
  }
  ASSERT_EQ(posts.size(), 1u);
  const TRecordedRequest& post = posts[0];
  EXPECT_EQ(post.Path, "/");
  EXPECT_EQ(post.Header("Content-Type"), "application/x-www-form-urlencoded");
  EXPECT_EQ(post.Header("User-Agent"), "Orvani 0.7 arm-AROS"); // the server trims the blank
  EXPECT_EQ(post.Header("Bearer"), "road-token");
  EXPECT_EQ(post.HeaderCount("Authorization"), 0);
  std::string width;
  std::string viewHeight;
  for (const auto& [name, value] : FormFieldsOf(post)) {
    if (name == "w") {
      width = value;
    } else if (name == "mh") {
      viewHeight = value;
    }
  }
  ASSERT_FALSE(width.empty());
  ASSERT_FALSE(viewHeight.empty());
  EXPECT_GE(std::stoi(width), 100);
  EXPECT_GE(std::stoi(viewHeight), 50);
  EXPECT_EQ(post.Body, "url=http%3A%2F%2Fexample.com%2Froad%3Fx%3D1%26y%3D2&w=" + width +
                           "&h=" + viewHeight + "&mh=" + viewHeight + "&z=0.8&t=png&c=64&lang=en");
  // The picture was fetched with the same headers.
  const auto pictures = server_.RequestsTo("/img/");
  ASSERT_EQ(pictures.size(), 1u);
  EXPECT_EQ(pictures[0].Header("Bearer"), "road-token");

  // The visit is in today's day file: time, length, the URL as the server reported it.
  const std::string index = ReadWholeFile(Home("History/index.dat"));
  ASSERT_EQ(index.size(), 9u) << index;
  const std::string day = ReadWholeFile(Home("History/" + index.substr(0, 8) + ".dat"));
  const std::string visited = "http://example.com/road?x=1&y=2";
  ASSERT_EQ(day.size(), 12 + visited.size());
  EXPECT_EQ(day.substr(12), visited);

  // Quit through the port: the window's close handler writes the settings file again.
  fs::remove(Home("Orvani.ini"));
  const TRxReply quit = Rx({"QUIT"});
  EXPECT_EQ(quit.ExitCode, 0);
  int exitCode = -1;
  ASSERT_TRUE(orvani.WaitForExit(60s, exitCode));
  EXPECT_EQ(exitCode, 0) << orvani.Output();
  const std::string settings = ReadWholeFile(Home("Orvani.ini"));
  EXPECT_NE(settings.find("[General]"), std::string::npos) << settings;
  EXPECT_NE(settings.find("RecordHistory=1"), std::string::npos) << settings;
  // The bookmarks were not changed, so the end leaves their file as it was.
  EXPECT_EQ(ReadWholeFile(Home("Bookmarks.dat")), "Road\thttp://road.example/\r\nno tab\n");
  // The port is gone with the program.
  EXPECT_FALSE(fs::exists(scratch_ / "run/orvani-ports/ORVANI.1"));
}

TEST_F(PageRoad, UrlOnTheCommandLineIsLoadedAtStartAndAServerThatNeverAnswersDoesNotHangQuit) {
  server_.Configure([](TWrpDoubleConfig& c) { c.StallPages = true; });
  TChildProcess orvani(ORVANI_EXE, {"WRPSERVER=" + server_.BaseUrl(), "http://example.com/first"},
                       environment_);
  ASSERT_TRUE(orvani.WaitForOutput("Main window shown\n", 60s)) << orvani.Output();
  ASSERT_TRUE(server_.WaitForRequests(1, "/"));
  EXPECT_EQ(Rx({"GETSTATUS"}).Output, "Busy\n");
  EXPECT_EQ(Rx({"QUIT"}).ExitCode, 0);
  int exitCode = -1;
  ASSERT_TRUE(orvani.WaitForExit(60s, exitCode)) << "the stalled fetch held up the end";
  EXPECT_EQ(exitCode, 0) << orvani.Output();
  bool sawFirst = false;
  for (const TRecordedRequest& request : server_.Requests()) {
    for (const auto& [name, value] : FormFieldsOf(request)) {
      sawFirst = sawFirst || (name == "url" && value == "http://example.com/first");
    }
  }
  EXPECT_TRUE(sawFirst);
}

TEST_F(PageRoad, WithoutANamedServerTheDistributorsServerServesTheStartUrl) {
  TDistributorDouble distributor;
  const std::string wrpAddress = server_.BaseUrl().substr(std::string("http://").size());
  distributor.SetStart(202, TDistributorDouble::AnswerXml(wrpAddress, "session-token"));
  WriteWholeFile(Home("services.conf"), "DistributorHttpsUrl=" + distributor.BaseUrl() +
                                            "\nDistributorHttpUrl=" + distributor.BaseUrl() + "\n");
  TChildProcess orvani(ORVANI_EXE, {"USESSL=NO", "http://example.com/via-distributor"},
                       environment_);
  ASSERT_TRUE(server_.WaitForRequests(1, "/")) << orvani.Output();
  ASSERT_TRUE(StatusBecomes("Idle"));
  EXPECT_EQ(distributor.Count("PUT"), 1);
  std::vector<TRecordedRequest> posts;
  for (const TRecordedRequest& request : server_.Requests()) {
    if (request.Method == "POST") {
      posts.push_back(request);
    }
  }
  ASSERT_EQ(posts.size(), 1u);
  EXPECT_EQ(posts[0].Header("Bearer"), "session-token");
  EXPECT_EQ(posts[0].Body.rfind("url=http%3A%2F%2Fexample.com%2Fvia-distributor&", 0), 0u);

  EXPECT_EQ(Rx({"QUIT"}).ExitCode, 0);
  int exitCode = -1;
  ASSERT_TRUE(orvani.WaitForExit(60s, exitCode));
  EXPECT_EQ(exitCode, 0) << orvani.Output();
  // The session is ended on the way out, exactly once: the program has exited, so the count is
  // final.
  EXPECT_TRUE(distributor.WaitForCount("DELETE", 1));
  EXPECT_EQ(distributor.Count("DELETE"), 1);
}

} // namespace
} // namespace orvani::test
