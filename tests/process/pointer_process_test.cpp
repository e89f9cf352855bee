// The whole program under real pointer events: orvani runs on the xcb platform against an Xvfb
// server of this test, the page comes from the rendering-server double, and xdotool moves the
// pointer, clicks and turns the wheel over the page view. A click reaches the server as the
// picture point pressed (twice, as press and release; the view point plus the scroll offset) and
// its answer is loaded as the next page; a pointer resting over the page is looked up exactly
// once, and a point inside the rectangle the answer named needs no further lookup.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "browser/scrollrules.h"
#include "support/childprocess.h"
#include "support/programscratch.h"
#include "support/wrpserverdouble.h"
#include "support/xprogramtest.h"
#include "support/xvfb.h"

namespace orvani::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr int kScreenWidth = 1280;
constexpr int kScreenHeight = 1024;

// The page picture is larger than the window on the 1280x1024 screen, so the whole page view
// shows picture (scrolled to the top left) and every point of the view lies on the page's one
// link area, the server-side image map.
constexpr int kPictureWidth = 1600;
constexpr int kPictureHeight = 1200;

struct TPoint2 {
  int X = 0;
  int Y = 0;
};

// The numbers of a query such as "12,34" or "1,2,3,4".
std::vector<int> NumbersOf(const std::string& query) {
  std::vector<int> numbers;
  std::stringstream in(query);
  std::string item;
  while (std::getline(in, item, ',')) {
    numbers.push_back(std::stoi(item));
  }
  return numbers;
}

class PointerOnThePage : public TXProgramTest {
protected:
  void SetUp() override {
    ASSERT_FALSE(xvfb_.Display().empty()) << "Xvfb did not start: " << xvfb_.Output();
    environment_ = scratch_.Environment({"QT_QPA_PLATFORM=xcb", "DISPLAY=" + xvfb_.Display()});
    server_.Configure([](TWrpDoubleConfig& c) {
      c.PageTitle = "Pointer Page";
      c.ServerVersion = "Orvani-Server 0.3";
      c.PictureWidth = kPictureWidth;
      c.PictureHeight = kPictureHeight;
      // One link whose rectangle covers the whole picture.
      c.PosAnswer = "https://link.example/whole\n0,0," + std::to_string(kPictureWidth) + "," +
                    std::to_string(kPictureHeight);
    });
  }

  // The main window's position and size on the screen, once it shows a page.
  std::map<std::string, int> PageWindowGeometry() {
    const std::string found = Xdotool({"search", "--sync", "--name", "^Orvani - Pointer Page$"});
    const std::string window = FirstLine(found);
    std::map<std::string, int> geometry;
    const std::string text = Xdotool({"getwindowgeometry", "--shell", window});
    std::stringstream shell(text);
    std::string line;
    while (std::getline(shell, line)) {
      const size_t eq = line.find('=');
      if (eq != std::string::npos && line.substr(0, eq) != "SCREEN") {
        geometry[line.substr(0, eq)] = std::stoi(line.substr(eq + 1));
      }
    }
    return geometry;
  }

  // The numbers of the click request with this number (from 1).
  std::vector<int> ClickNumbers(size_t n) {
    EXPECT_TRUE(server_.WaitForRequests(n, "/map/", 30s));
    const auto clicks = server_.RequestsTo("/map/");
    if (clicks.size() < n) {
      return {};
    }
    EXPECT_EQ(clicks[n - 1].Path, "/map/" + std::to_string(n) + ".map");
    return NumbersOf(clicks[n - 1].Query);
  }

  std::string Point(int value) { return std::to_string(value); }

  TXvfb xvfb_{kScreenWidth, kScreenHeight};
  TProgramScratch scratch_;
  TWrpServerDouble server_;
};

TEST_F(PointerOnThePage, ClicksSendThePicturePointAndARestingPointerIsLookedUpOnce) {
  // The pointer waits in the screen's far corner, away from where the window will open, so that
  // the first pointer motion over the page is the test's own.
  Xdotool({"mousemove", Point(kScreenWidth - 1), Point(kScreenHeight - 1)});
  TChildProcess orvani(ORVANI_EXE, {"WRPSERVER=" + server_.BaseUrl(), "http://example.com/pointer"},
                       environment_);
  ASSERT_TRUE(server_.WaitForRequests(1, "/img/", 60s)) << orvani.Output();
  ASSERT_TRUE(StatusBecomes("Idle")) << orvani.Output();

  std::map<std::string, int> window = PageWindowGeometry();
  ASSERT_TRUE(window.count("X") && window.count("Y") && window.count("WIDTH") &&
              window.count("HEIGHT"));
  // The window's middle lies in the page view, between the tool bars and the status line.
  const TPoint2 press{window["X"] + window["WIDTH"] / 2 - 30, window["Y"] + window["HEIGHT"] / 2};
  ASSERT_LT(window["X"] + window["WIDTH"], kScreenWidth) << "the window covers the corner";
  ASSERT_LE(window["Y"] + window["HEIGHT"], kScreenHeight);

  // Resting: one lookup of the resting point, and the picture point it names lies on the page.
  Xdotool({"mousemove", Point(press.X), Point(press.Y)});
  ASSERT_TRUE(server_.WaitForRequests(1, "/pos/", 30s)) << orvani.Output();
  std::this_thread::sleep_for(1s); // several rest periods: a second lookup would come now
  auto lookups = server_.RequestsTo("/pos/");
  ASSERT_EQ(lookups.size(), 1u) << lookups.back().Target;
  EXPECT_EQ(lookups[0].Path, "/pos/1.map");
  const std::vector<int> rested = NumbersOf(lookups[0].Query);
  ASSERT_EQ(rested.size(), 2u) << lookups[0].Query;
  EXPECT_GE(rested[0], 0);
  EXPECT_LT(rested[0], kPictureWidth);
  EXPECT_GE(rested[1], 0);
  EXPECT_LT(rested[1], kPictureHeight);

  // The answer arrived and its rectangle was kept: resting elsewhere inside it asks nothing more.
  Xdotool({"mousemove", Point(press.X + 20), Point(press.Y)});
  std::this_thread::sleep_for(1s);
  EXPECT_EQ(server_.RequestsTo("/pos/").size(), 1u);

  // A click sends the press point as both corners: the point the lookup named.
  Xdotool({"mousemove", Point(press.X), Point(press.Y), "click", "1"});
  const std::vector<int> first = ClickNumbers(1);
  ASSERT_EQ(first.size(), 4u);
  EXPECT_EQ(first[0], first[2]);
  EXPECT_EQ(first[1], first[3]);
  EXPECT_EQ(first[0], rested[0]);
  EXPECT_EQ(first[1], rested[1]);
  // Its answer is shown: the next page's picture is fetched and the program is idle again.
  ASSERT_TRUE(server_.WaitForRequests(2, "/img/", 30s)) << orvani.Output();
  ASSERT_TRUE(StatusBecomes("Idle")) << orvani.Output();
  EXPECT_EQ(server_.RequestsTo("/img/")[1].Path.rfind("/img/2.", 0), 0u);

  // On the new page, 20 pixels further right is 20 picture pixels further right.
  Xdotool({"mousemove", Point(press.X + 20), Point(press.Y), "click", "1"});
  const std::vector<int> second = ClickNumbers(2);
  ASSERT_EQ(second.size(), 4u);
  EXPECT_EQ(second[0], first[0] + 20);
  EXPECT_EQ(second[1], first[1]);
  EXPECT_EQ(second[2], first[2] + 20);
  EXPECT_EQ(second[3], first[3]);
  ASSERT_TRUE(server_.WaitForRequests(3, "/img/", 30s)) << orvani.Output();
  ASSERT_TRUE(StatusBecomes("Idle")) << orvani.Output();

  // One wheel step down scrolls the picture locally; the same view point is then that much
  // further down the picture.
  Xdotool({"click", "5", "click", "1"});
  const std::vector<int> scrolled = ClickNumbers(3);
  ASSERT_EQ(scrolled.size(), 4u);
  EXPECT_EQ(scrolled[0], second[0]);
  EXPECT_EQ(scrolled[1], second[1] + kWheelStep);
  EXPECT_EQ(scrolled[2], second[2]);
  EXPECT_EQ(scrolled[3], second[3] + kWheelStep);
  ASSERT_TRUE(server_.WaitForRequests(4, "/img/", 30s)) << orvani.Output();
  ASSERT_TRUE(StatusBecomes("Idle")) << orvani.Output();

  TChildProcess quit(ORVANI_RX_EXE, {"ORVANI.1", "QUIT"}, environment_);
  int exitCode = -1;
  ASSERT_TRUE(quit.WaitForExit(60s, exitCode));
  EXPECT_EQ(exitCode, 0);
  ASSERT_TRUE(orvani.WaitForExit(60s, exitCode));
  EXPECT_EQ(exitCode, 0) << orvani.Output();
}

} // namespace
} // namespace orvani::test
