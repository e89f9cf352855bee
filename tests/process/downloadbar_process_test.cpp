// The whole program on a real X display: a page whose answer offers a file shows the download
// bar; pressing "Download" (found on the screen) opens the save requester, the test types the
// target path into it, and the download manager puts the file there.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/childprocess.h"
#include "support/programscratch.h"
#include "support/testserver.h"
#include "support/wholefile.h"
#include "support/wrpserverdouble.h"
#include "support/xprogramtest.h"
#include "support/xvfb.h"

namespace orvani::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr const char* kXdotoolExe = "/usr/bin/xdotool";
constexpr const char* kImportExe = "/usr/bin/import";

// A screen picture of one window, read from the PPM that ImageMagick's import writes.
struct TShot {
  int Width = 0;
  int Height = 0;
  std::string Rgb; // Width * Height * 3 bytes

  bool Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int maxValue = 0;
    in >> magic;
    // A comment line may follow the magic number.
    while (in >> std::ws && in.peek() == '#') {
      std::string comment;
      std::getline(in, comment);
    }
    in >> Width >> Height >> maxValue;
    in.get(); // the one blank after the header
    if (!in || magic != "P6" || maxValue != 255 || Width <= 0 || Height <= 0)
      return false;
    Rgb.resize(static_cast<size_t>(Width) * Height * 3);
    in.read(Rgb.data(), static_cast<std::streamsize>(Rgb.size()));
    return static_cast<bool>(in);
  }
  std::string Pixel(int x, int y) const {
    return Rgb.substr((static_cast<size_t>(y) * Width + x) * 3, 3);
  }
};

// Where a button's middle is on the window.
struct TSpot {
  int X = -1;
  int Y = -1;
};

// The stretches of a window row, right half, that stand out from the row's background (the
// colour of its longest run): from the right, as (from, to) pairs. Runs of background shorter
// than 3 pixels (a button's own inner lines) do not end a stretch.
std::vector<std::pair<int, int>> StretchesOf(const TShot& shot, int y) {
  struct TRun {
    int From, To;
    std::string Colour;
  };
  std::vector<TRun> runs;
  for (int x = shot.Width - 1; x >= shot.Width / 2; --x) {
    const std::string colour = shot.Pixel(x, y);
    if (!runs.empty() && runs.back().Colour == colour)
      runs.back().From = x;
    else
      runs.push_back({x, x, colour});
  }
  std::string background;
  int longest = 0;
  for (const TRun& run : runs) {
    if (run.To - run.From + 1 > longest) {
      longest = run.To - run.From + 1;
      background = run.Colour;
    }
  }
  std::vector<std::pair<int, int>> stretches;
  int to = -1;
  int from = -1;
  for (const TRun& run : runs) {
    if (run.Colour == background && run.To - run.From + 1 >= 3) {
      if (to >= 0)
        stretches.emplace_back(from, to);
      to = -1;
    } else {
      if (to < 0)
        to = run.To;
      from = run.From;
    }
  }
  if (to >= 0)
    stretches.emplace_back(from, to);
  return stretches;
}

// The download bar sits between the page area and the status bar, which stays at the window's
// bottom: counted from the bottom, the first rows that differ between the window without the bar
// (before) and with it (after) are the bar's. Its buttons stand at its right end, "Dismiss" last
// and "Download" (the only other one shown for a file offer) before it; the rows where both show
// are the buttons' height, and the spot is the middle of "Download" there.
TSpot DownloadButtonSpot(const TShot& before, const TShot& after) {
  const int w = after.Width;
  const int h = after.Height;
  int barBottom = -1;
  for (int y = h - 1; y >= h / 2 && barBottom < 0; --y) {
    for (int x = 0; x < w; ++x) {
      if (before.Pixel(x, y) != after.Pixel(x, y)) {
        barBottom = y;
        break;
      }
    }
  }
  if (barBottom < 0)
    return {};
  // A row of the button's label may break the pattern; four rows without it end the buttons.
  int first = -1;
  int last = -1;
  int misses = 0;
  std::pair<int, int> download;
  for (int y = barBottom; y >= std::max(0, barBottom - 80) && misses < 4; --y) {
    const auto stretches = StretchesOf(after, y);
    const bool twoButtons = stretches.size() >= 2 &&
                            stretches[0].second - stretches[0].first > 20 &&
                            stretches[1].second - stretches[1].first > 20;
    if (twoButtons) {
      if (first < 0)
        first = y;
      last = y;
      misses = 0;
      download = stretches[1];
    } else if (first >= 0) {
      ++misses;
    }
  }
  if (first < 0)
    return {};
  return {(download.first + download.second) / 2, (first + last) / 2};
}

class DownloadBarProgram : public TXProgramTest {
protected:
  void SetUp() override {
    ASSERT_FALSE(xvfb_.Display().empty()) << "Xvfb did not start: " << xvfb_.Output();
    environment_ = scratch_.Environment({"QT_QPA_PLATFORM=xcb", "DISPLAY=" + xvfb_.Display()});
    fs::create_directories(scratch_ / "saved");
    body_.reserve(300000);
    for (int i = 0; i < 300000; ++i)
      body_ += static_cast<char>('a' + i % 26);
    files_.Answer("GET", "/pub/demo.lha", TScriptedAnswer::Text(body_, "application/x-lha"));
    server_.Configure([](TWrpDoubleConfig& c) { c.PageTitle = "Offer Page"; });
  }

  // The program's visible windows (the main window first, as X lists them in stacking order).
  std::vector<std::string> VisibleWindows() {
    TChildProcess tool(kXdotoolExe, {"search", "--onlyvisible", "--classname", "orvani"},
                       environment_);
    int exitCode = -1;
    std::vector<std::string> ids;
    if (!tool.WaitForExit(60s, exitCode))
      return ids;
    std::stringstream lines(tool.Output());
    std::string line;
    while (std::getline(lines, line))
      if (!line.empty())
        ids.push_back(line);
    return ids;
  }
  bool Shoot(const std::string& window, TShot& shot) {
    const std::string path = scratch_ / ("shot" + std::to_string(++shots_) + ".ppm");
    Run(kImportExe, {"-window", window, "-depth", "8", "ppm:" + path});
    return shot.Read(path);
  }

  TXvfb xvfb_{1024, 768};
  TProgramScratch scratch_;
  TWrpServerDouble server_;
  TTestServer files_;
  std::string body_;
  int shots_ = 0;
};

TEST_F(DownloadBarProgram, DownloadPutsTheOfferedFileWhereTheRequesterWasAnswered) {
  TChildProcess orvani(ORVANI_EXE, {"WRPSERVER=" + server_.BaseUrl(), "http://example.com/plain"},
                       environment_);
  ASSERT_TRUE(server_.WaitForRequests(1, "/img/", 60s)) << orvani.Output();
  ASSERT_TRUE(StatusBecomes("Idle")) << orvani.Output();
  const std::string found = Xdotool({"search", "--sync", "--name", "^Orvani - Offer Page$"});
  const std::string window = FirstLine(found);
  ASSERT_FALSE(window.empty());
  // The window without the bar, once painted: two pictures in a row alike.
  TShot before;
  TShot previous;
  const auto still = std::chrono::steady_clock::now() + 20s;
  do {
    previous = before;
    ASSERT_TRUE(Shoot(window, before));
  } while (before.Rgb != previous.Rgb && std::chrono::steady_clock::now() < still);
  ASSERT_EQ(before.Rgb, previous.Rgb) << "the window does not come to rest";

  // The next page's answer offers the file: the bar appears.
  server_.Configure([this](TWrpDoubleConfig& c) {
    c.OfferDownload = true;
    c.DownloadHref = files_.Url("/pub/demo.lha");
    c.DownloadMime = "application/x-lha";
  });
  Run(ORVANI_RX_EXE, {"ORVANI.1", "URL", "http://example.com/offer"});
  ASSERT_TRUE(server_.WaitForRequests(2, "/img/", 60s)) << orvani.Output();
  ASSERT_TRUE(StatusBecomes("Idle")) << orvani.Output();
  // The bar shows once the window has painted it.
  TSpot spot;
  const auto painted = std::chrono::steady_clock::now() + 20s;
  while (spot.X < 0 && std::chrono::steady_clock::now() < painted) {
    TShot after;
    ASSERT_TRUE(Shoot(window, after));
    ASSERT_EQ(after.Width, before.Width);
    ASSERT_EQ(after.Height, before.Height);
    spot = DownloadButtonSpot(before, after);
    if (spot.X < 0)
      std::this_thread::sleep_for(100ms);
  }
  ASSERT_GE(spot.X, 0) << "no download bar on the screen";

  // "Download": the save requester opens in front; the typed path answers it.
  Xdotool({"mousemove", "--window", window, std::to_string(spot.X), std::to_string(spot.Y), "click",
           "1"});
  // The requester has come up when it holds the keyboard focus.
  std::string focused;
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  while (std::chrono::steady_clock::now() < deadline) {
    const std::vector<std::string> windows = VisibleWindows();
    focused = Xdotool({"getwindowfocus"});
    focused = focused.substr(0, focused.find('\n'));
    if (windows.size() >= 2 && focused != window &&
        std::find(windows.begin(), windows.end(), focused) != windows.end())
      break;
    std::this_thread::sleep_for(50ms);
  }
  ASSERT_NE(focused, window) << "no requester came up";
  const std::string target = scratch_ / "saved/chosen.lha";
  Xdotool({"type", "--delay", "5", target});
  Xdotool({"key", "Return"});

  const auto arrived = std::chrono::steady_clock::now() + 60s;
  while (!(fs::exists(target) && fs::file_size(target) == body_.size()) &&
         std::chrono::steady_clock::now() < arrived)
    std::this_thread::sleep_for(50ms);
  ASSERT_TRUE(fs::exists(target)) << orvani.Output();
  EXPECT_EQ(ReadWholeFile(target), body_);
  ASSERT_EQ(files_.Requests().size(), 1u);
  EXPECT_EQ(files_.Requests()[0].Path, "/pub/demo.lha");

  Run(ORVANI_RX_EXE, {"ORVANI.1", "QUIT"});
  int exitCode = -1;
  ASSERT_TRUE(orvani.WaitForExit(60s, exitCode));
  EXPECT_EQ(exitCode, 0) << orvani.Output();
}

} // namespace
} // namespace orvani::test
