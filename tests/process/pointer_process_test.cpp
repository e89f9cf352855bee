// The whole program under real pointer events: orvani runs on the xcb platform against an Xvfb
// server of this test, the page comes from the rendering-server double, and xdotool moves the
// pointer, clicks and turns the wheel over the page view. A click reaches the server as the
// picture point pressed (twice, as press and release; the view point plus the scroll offset) and
// its answer is loaded as the next page; a pointer resting over the page is looked up exactly
// once, and a point inside the rectangle the answer named needs no further lookup. At desktop
// scale factors 1.5, 1.75 and 2 every click and both ends of a drag are sent as the picture pixel
// shown under the screen pixel pressed, read from a screenshot of a picture whose pixels name
// their own places.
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
#include "support/pngbuilder.h"
#include "support/programscratch.h"
#include "support/wrpserverdouble.h"
#include "support/xprogramtest.h"
#include "support/xscreenshot.h"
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

// A picture whose every pixel names its own place: red and green are the low bytes of x and y,
// blue holds their high nibbles. A screenshot then tells which picture pixel lies on each pixel
// of the screen.
std::string PlacePicture(int width, int height) {
  TPngSpec spec;
  spec.Width = static_cast<uint32_t>(width);
  spec.Height = static_cast<uint32_t>(height);
  spec.ColourType = 2;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      spec.Rows.push_back(static_cast<uint8_t>(x & 0xFF));
      spec.Rows.push_back(static_cast<uint8_t>(y & 0xFF));
      spec.Rows.push_back(static_cast<uint8_t>(((x >> 8) << 4) | (y >> 8)));
    }
  }
  const std::vector<uint8_t> png = BuildPng(spec);
  return std::string(png.begin(), png.end());
}

TPoint2 PlaceOf(uint32_t rgb) {
  const int r = static_cast<int>(rgb >> 16) & 0xFF;
  const int g = static_cast<int>(rgb >> 8) & 0xFF;
  const int b = static_cast<int>(rgb) & 0xFF;
  return {((b >> 4) << 8) | r, ((b & 0xF) << 8) | g};
}

// At desktop scale factors the positions sent are the picture pixels shown under the screen's
// pixel the pointer was on, at every pixel (odd and even, and at 1.5 and 1.75 every phase of the
// layout's units), for clicks and for both ends of a drag.
class PointerAtScale : public PointerOnThePage, public ::testing::WithParamInterface<const char*> {
protected:
  // Clicks (or drags from `from` to `to`), then waits until the answer is shown; the numbers
  // the server got.
  std::vector<int> Press(size_t n, TPoint2 from, TPoint2 to) {
    Xdotool({"mousemove", Point(from.X), Point(from.Y), "mousedown", "1", "mousemove", Point(to.X),
             Point(to.Y), "mouseup", "1"});
    const std::vector<int> numbers = ClickNumbers(n);
    EXPECT_TRUE(server_.WaitForRequests(n + 1, "/img/", 30s));
    EXPECT_TRUE(StatusBecomes("Idle"));
    return numbers;
  }
};

TEST_P(PointerAtScale, PositionsSentAreThePicturePixelsUnderThePointer) {
  environment_.push_back(std::string("QT_SCALE_FACTOR=") + GetParam());
  server_.Configure(
      [](TWrpDoubleConfig& c) { c.PictureBody = PlacePicture(kPictureWidth, kPictureHeight); });
  Xdotool({"mousemove", Point(kScreenWidth - 1), Point(kScreenHeight - 1)});
  TChildProcess orvani(ORVANI_EXE, {"WRPSERVER=" + server_.BaseUrl(), "http://example.com/pointer"},
                       environment_);
  ASSERT_TRUE(server_.WaitForRequests(1, "/img/", 60s)) << orvani.Output();
  ASSERT_TRUE(StatusBecomes("Idle")) << orvani.Output();
  std::map<std::string, int> window = PageWindowGeometry();
  const TPoint2 middle{window["X"] + window["WIDTH"] / 2, window["Y"] + window["HEIGHT"] / 2};
  const auto screen = TakeScreenshot(xvfb_.Display(), scratch_.Path() + "/screen.png");
  ASSERT_NE(screen, nullptr);
  const auto shown = [&screen](TPoint2 at) { return PlaceOf(ScreenPixel(*screen, at.X, at.Y)); };
  // The middle shows the picture unscaled: the pixel to the right is the next picture pixel.
  ASSERT_EQ(shown({middle.X + 1, middle.Y}).X, shown(middle).X + 1);
  ASSERT_EQ(shown({middle.X, middle.Y + 1}).Y, shown(middle).Y + 1);

  size_t n = 0;
  for (const TPoint2 offset :
       {TPoint2{0, 0}, TPoint2{1, 0}, TPoint2{2, 1}, TPoint2{3, 2}, TPoint2{1, 3}, TPoint2{6, 7}}) {
    const TPoint2 at{middle.X + offset.X, middle.Y + offset.Y};
    const TPoint2 want = shown(at);
    const std::vector<int> sent = Press(++n, at, at);
    EXPECT_EQ(sent, (std::vector<int>{want.X, want.Y, want.X, want.Y}))
        << "at " << at.X << "," << at.Y << " (" << offset.X << "," << offset.Y << ")";
  }
  // A drag whose ends lie at odd and even pixels of both axes.
  const TPoint2 start{middle.X - 49, middle.Y - 36};
  const TPoint2 end{middle.X + 2, middle.Y + 1};
  const std::vector<int> dragged = Press(++n, start, end);
  EXPECT_EQ(dragged,
            (std::vector<int>{shown(start).X, shown(start).Y, shown(end).X, shown(end).Y}));

  TChildProcess quit(ORVANI_RX_EXE, {"ORVANI.1", "QUIT"}, environment_);
  int exitCode = -1;
  ASSERT_TRUE(quit.WaitForExit(60s, exitCode));
  ASSERT_TRUE(orvani.WaitForExit(60s, exitCode));
  EXPECT_EQ(exitCode, 0) << orvani.Output();
}

INSTANTIATE_TEST_SUITE_P(Factors, PointerAtScale, ::testing::Values("1.5", "1.75", "2"),
                         [](const auto& info) {
                           std::string name = info.param;
                           return name == "2"     ? "Two"
                                  : name == "1.5" ? "OneAndAHalf"
                                                  : "OneAndThreeQuarters";
                         });

} // namespace
} // namespace orvani::test
