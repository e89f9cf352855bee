// The whole program on its own rendering server: scripts/start.sh (what scripts/run.sh runs
// after building) starts orvani-render and Orvani against it on an Xvfb server with openbox. The
// start page shows; a page of the local test site is loaded through the scripting port; a click
// on its link through xdotool shows the next page; quitting Orvani stops the server too.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <memory>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "support/childprocess.h"
#include "support/programscratch.h"
#include "support/scratchdir.h"
#include "support/testsite.h"
#include "support/xvfb.h"

namespace orvani::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// True when something accepts connections on 127.0.0.1:port.
bool Listening(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool connected = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return connected;
}

class OrvaniOnItsOwnRenderer : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_FALSE(xvfb_.Display().empty()) << "Xvfb did not start";
    environment_ = scratch_.Environment({"QT_QPA_PLATFORM=xcb", "DISPLAY=" + xvfb_.Display(),
                                         std::string("ORVANI_EXE=") + ORVANI_EXE,
                                         std::string("ORVANI_RENDER_EXE=") + ORVANI_RENDER_EXE});
    openbox_ = std::make_unique<TChildProcess>("/usr/bin/openbox", std::vector<std::string>{},
                                               environment_);
  }

  std::string Run(const char* exe, const std::vector<std::string>& args, int* code = nullptr) {
    TChildProcess tool(exe, args, environment_);
    int exitCode = -1;
    const bool ended = tool.WaitForExit(60s, exitCode);
    if (code != nullptr) {
      *code = ended ? exitCode : -1;
    }
    return ended && exitCode == 0 ? tool.Output() : std::string();
  }

  // The id of the window whose title matches, once there is one.
  std::string WindowNamed(const std::string& title) {
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (std::chrono::steady_clock::now() < deadline) {
      const std::string found = Run("/usr/bin/xdotool", {"search", "--name", title});
      if (!found.empty()) {
        return found.substr(0, found.find('\n'));
      }
      std::this_thread::sleep_for(100ms);
    }
    return "";
  }

  bool StatusBecomes(const std::string& wanted) {
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (std::chrono::steady_clock::now() < deadline) {
      int code = -1;
      if (Run(ORVANI_RX_EXE, {"ORVANI.1", "GETSTATUS"}, &code) == wanted + "\n") {
        return true;
      }
      std::this_thread::sleep_for(100ms);
    }
    return false;
  }

  TXvfb xvfb_{1280, 1024};
  TProgramScratch scratch_;
  std::vector<std::string> environment_;
  std::unique_ptr<TChildProcess> openbox_;
  TTestSite site_;
};

TEST_F(OrvaniOnItsOwnRenderer, StartPageThenASitePageThenAClickShowsTheNextPage) {
  TChildProcess both(std::string(ORVANI_SOURCE_DIR) + "/scripts/start.sh", {}, environment_);
  ASSERT_TRUE(both.WaitForOutput("orvani-render listening on http://127.0.0.1:", 60s))
      << both.Output();
  const std::string out = both.Output();
  const size_t at = out.find("127.0.0.1:") + std::strlen("127.0.0.1:");
  const int port = std::stoi(out.substr(at));

  // The shipped start page, rendered by the bundled server.
  ASSERT_FALSE(WindowNamed("^Orvani - Welcome to Orvani$").empty()) << both.Output();
  ASSERT_TRUE(StatusBecomes("Idle"));

  int code = -1;
  Run(ORVANI_RX_EXE, {"ORVANI.1", "URL", site_.Url("link.html")}, &code);
  ASSERT_EQ(code, 0);
  const std::string window = WindowNamed("^Orvani - Test Site Link$");
  ASSERT_FALSE(window.empty()) << both.Output();
  ASSERT_TRUE(StatusBecomes("Idle"));

  // The whole page is the link: a click in the middle of the window follows it.
  const std::string geometry = Run("/usr/bin/xdotool", {"getwindowgeometry", "--shell", window});
  auto value = [&](const std::string& name) {
    const size_t p = geometry.find(name + "=");
    return p == std::string::npos ? -1 : std::stoi(geometry.substr(p + name.size() + 1));
  };
  const int x = value("X") + value("WIDTH") / 2;
  const int y = value("Y") + value("HEIGHT") / 2;
  ASSERT_GT(x, 0);
  Run("/usr/bin/xdotool", {"mousemove", std::to_string(x), std::to_string(y), "click", "1"}, &code);
  ASSERT_EQ(code, 0);
  EXPECT_FALSE(WindowNamed("^Orvani - Test Site Next$").empty()) << both.Output();
  ASSERT_TRUE(StatusBecomes("Idle"));
  EXPECT_GE(site_.Server().RequestCount(), 2u);

  // Quitting Orvani ends the script and stops the server.
  Run(ORVANI_RX_EXE, {"ORVANI.1", "QUIT"}, &code);
  EXPECT_EQ(code, 0);
  int exitCode = -1;
  ASSERT_TRUE(both.WaitForExit(60s, exitCode)) << both.Output();
  EXPECT_EQ(exitCode, 0) << both.Output();
  EXPECT_FALSE(Listening(port));
  // Orvani's T:, the server's profile and Chromium's own temporary files are all gone.
  std::string left;
  for (const auto& entry : fs::directory_iterator(scratch_ / "tmp")) {
    left += entry.path().filename().string() + " ";
  }
  EXPECT_EQ(left, "");
}

// How to run the server alone, and the refusals of its command line, without a browser.
TEST(OrvaniRenderCommandLine, HelpAndRefusals) {
  TScratchDir tmp;
  const std::vector<std::string> environment{"PATH=/usr/bin:/bin", "TMPDIR=" + tmp.Path()};
  struct TCase {
    std::vector<std::string> Arguments;
    int ExitCode;
    std::string Output; // on standard output or standard error
  };
  const TCase cases[] = {
      {{"--help"}, 0, "WRPSERVER=http://127.0.0.1:8080"},
      {{"--version"}, 0, "orvani-render 0.7"},
      {{"--listen", "0.0.0.0"}, 2, "needs a token"},
      {{"--port", "http"}, 2, "Bad value for --port"},
      {{"--chromium", "/nonexistent/chromium", "--port", "0"}, 1, "did not start"},
  };
  for (const TCase& c : cases) {
    std::vector<std::string> arguments = {"-c", "exec \"$0\" \"$@\" 2>&1", ORVANI_RENDER_EXE};
    arguments.insert(arguments.end(), c.Arguments.begin(), c.Arguments.end());
    TChildProcess render("/bin/sh", arguments, environment);
    int exitCode = -1;
    ASSERT_TRUE(render.WaitForExit(60s, exitCode)) << c.Arguments[0];
    EXPECT_EQ(exitCode, c.ExitCode) << c.Arguments[0] << ": " << render.Output();
    EXPECT_NE(render.Output().find(c.Output), std::string::npos) << render.Output();
  }
  // The browser that did not start left no profile drawer behind.
  EXPECT_TRUE(fs::is_empty(tmp.Path()));
}

} // namespace
} // namespace orvani::test
