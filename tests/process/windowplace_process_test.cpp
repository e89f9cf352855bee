// The whole program under a real X server with a window manager that frames its windows (Xvfb
// and openbox): the main window comes back at the place it was left across three starts, a stored
// place off every screen is moved back onto the screen whole, and after an address typed into
// the URL field the arrow keys go to the new page at once.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/childprocess.h"
#include "support/openbox.h"
#include "support/programscratch.h"
#include "support/wrpserverdouble.h"
#include "support/xprogramtest.h"

namespace orvani::test {
namespace {

using namespace std::chrono_literals;

constexpr int kScreenWidth = 1280;
constexpr int kScreenHeight = 1024;

// A window's place on the screen: the client area and the frame the window manager put around it.
struct TPlace {
  int X = 0, Y = 0, Width = 0, Height = 0;      // client area, root coordinates
  int Left = 0, Right = 0, Top = 0, Bottom = 0; // frame extents
};

class WindowsUnderAWindowManager : public TXProgramTest {
protected:
  void SetUp() override {
    ASSERT_FALSE(xvfb_.Display().empty()) << "Xvfb did not start: " << xvfb_.Output();
    ASSERT_TRUE(openbox_.Ready()) << "openbox did not start: " << openbox_.Output();
    environment_ = scratch_.Environment({"QT_QPA_PLATFORM=xcb", "DISPLAY=" + xvfb_.Display()});
  }

  std::unique_ptr<TChildProcess> StartOrvani(const std::vector<std::string>& extra = {}) {
    std::vector<std::string> args{"WRPSERVER=" + server_.BaseUrl()};
    args.insert(args.end(), extra.begin(), extra.end());
    return std::make_unique<TChildProcess>(ORVANI_EXE, args, environment_);
  }

  void Quit(TChildProcess& orvani) {
    TChildProcess quit(ORVANI_RX_EXE, {"ORVANI.1", "QUIT"}, environment_);
    int exitCode = -1;
    ASSERT_TRUE(quit.WaitForExit(60s, exitCode));
    ASSERT_TRUE(orvani.WaitForExit(60s, exitCode));
    EXPECT_EQ(exitCode, 0) << orvani.Output();
  }

  // The main window once the window manager has framed it.
  std::string MainWindowId(const std::string& title) {
    const std::string found =
        Xdotool({"search", "--sync", "--onlyvisible", "--name", "^" + title + "$"});
    const std::string id = FirstLine(found);
    // Framed: openbox has put its frame extents on the window.
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (Run("/usr/bin/xprop", {"-id", id, "_NET_FRAME_EXTENTS"}).find('=') ==
               std::string::npos &&
           std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(20ms);
    }
    return id;
  }

  TPlace PlaceOf(const std::string& id) {
    TPlace place;
    // xwininfo's lines: "  Absolute upper-left X:  315", "  Width: 650".
    std::map<std::string, int> info;
    std::stringstream text(Run("/usr/bin/xwininfo", {"-id", id}));
    std::string line;
    while (std::getline(text, line)) {
      const size_t colon = line.find(':');
      const size_t first = line.find_first_not_of(' ');
      if (colon != std::string::npos && first < colon && colon + 1 < line.size()) {
        try {
          info[line.substr(first, colon - first)] = std::stoi(line.substr(colon + 1));
        } catch (const std::exception&) {
        }
      }
    }
    place.X = info["Absolute upper-left X"];
    place.Y = info["Absolute upper-left Y"];
    place.Width = info["Width"];
    place.Height = info["Height"];
    // "_NET_FRAME_EXTENTS(CARDINAL) = 1, 1, 20, 1": left, right, top, bottom.
    const std::string extents = Run("/usr/bin/xprop", {"-id", id, "_NET_FRAME_EXTENTS"});
    const size_t eq = extents.find('=');
    if (eq != std::string::npos) {
      std::stringstream numbers(extents.substr(eq + 1));
      char comma = 0;
      numbers >> place.Left >> comma >> place.Right >> comma >> place.Top >> comma >> place.Bottom;
    }
    return place;
  }

  // The frame lies wholly on the screen.
  static void ExpectWhollyOnScreen(const TPlace& p) {
    EXPECT_GE(p.X - p.Left, 0);
    EXPECT_GE(p.Y - p.Top, 0) << "the title bar is off the screen";
    EXPECT_LE(p.X + p.Width + p.Right, kScreenWidth);
    EXPECT_LE(p.Y + p.Height + p.Bottom, kScreenHeight);
  }

  TXvfb xvfb_{kScreenWidth, kScreenHeight};
  TProgramScratch scratch_;
  TOpenbox openbox_{xvfb_.Display(), scratch_.Path()};
  TWrpServerDouble server_;
};

TEST_F(WindowsUnderAWindowManager, TheMainWindowComesBackWhereItWasLeftAtEveryStart) {
  auto first = StartOrvani();
  std::string id = MainWindowId("Orvani");
  ASSERT_TRUE(StatusBecomes("Idle")) << first->Output();
  const TPlace opened = PlaceOf(id);
  EXPECT_GT(opened.Top, 0) << "openbox frames the window";
  ExpectWhollyOnScreen(opened);
  // The user puts it elsewhere.
  Xdotool({"windowmove", "--sync", id, "210", "130"});
  const TPlace left = PlaceOf(id);
  ASSERT_NE(left.Y, opened.Y);
  Quit(*first);

  for (int start = 2; start <= 3; ++start) {
    auto orvani = StartOrvani();
    id = MainWindowId("Orvani");
    ASSERT_TRUE(StatusBecomes("Idle")) << orvani->Output();
    const TPlace again = PlaceOf(id);
    EXPECT_EQ(again.X, left.X) << "start " << start;
    EXPECT_EQ(again.Y, left.Y) << "start " << start;
    EXPECT_EQ(again.Width, left.Width) << "start " << start;
    EXPECT_EQ(again.Height, left.Height) << "start " << start;
    Quit(*orvani);
  }
}

TEST_F(WindowsUnderAWindowManager, AStoredPlaceOffTheScreenIsMovedBackOntoTheNearestEdges) {
  struct Case {
    const char* Stored;
    bool AtRight, AtBottom, AtTop; // the frame touches these edges of the screen
    int X;                         // the client's left where it must stay, else -1
  };
  // As the program stores them: the window's own area, then the frame openbox drew.
  const Case cases[] = {
      {"ORVN 5000 4000 700 500 1 20 1 5\n", true, true, false, -1},  // off every screen
      {"ORVN 300 -400 700 500 1 20 1 5\n", false, false, true, 300}, // above
      {"ORVN 300 -10 700 500 1 20 1 5\n", false, false, true, 300},  // only the title bar off
      {"ORVN 300 -10 700 500\n", false, false, false, 300},          // frame not known
  };
  for (const Case& c : cases) {
    std::ofstream(scratch_.Home("windows.geometry")) << c.Stored;
    auto orvani = StartOrvani();
    const std::string id = MainWindowId("Orvani");
    ASSERT_TRUE(StatusBecomes("Idle")) << orvani->Output();
    const TPlace place = PlaceOf(id);
    EXPECT_EQ(place.Width, 700) << c.Stored;
    EXPECT_EQ(place.Height, 500) << c.Stored;
    ExpectWhollyOnScreen(place);
    if (c.AtRight) {
      EXPECT_EQ(place.X + place.Width + place.Right, kScreenWidth) << c.Stored;
    }
    if (c.AtBottom) {
      EXPECT_EQ(place.Y + place.Height + place.Bottom, kScreenHeight) << c.Stored;
    }
    if (c.AtTop) {
      EXPECT_EQ(place.Y - place.Top, 0) << c.Stored;
    }
    if (c.X >= 0) {
      EXPECT_EQ(place.X, c.X) << c.Stored;
    }
    Quit(*orvani);
  }
}

TEST_F(WindowsUnderAWindowManager, AfterATypedAddressTheArrowKeysGoToTheNewPage) {
  server_.Configure([](TWrpDoubleConfig& c) { c.PageTitle = "Keys"; });
  auto orvani = StartOrvani({"http://example.com/first"});
  const std::string id = MainWindowId("Orvani - Keys");
  ASSERT_TRUE(StatusBecomes("Idle")) << orvani->Output();
  Xdotool({"windowactivate", "--sync", id});
  // Ctrl+L takes the keyboard to the URL field with its text selected; typing replaces it.
  Xdotool({"key", "--clearmodifiers", "ctrl+l"});
  Xdotool({"type", "--delay", "5", "http://example.com/second"});
  Xdotool({"key", "Return"});
  ASSERT_TRUE(server_.WaitForRequests(2, "/img/", 30s)) << orvani->Output();
  ASSERT_TRUE(StatusBecomes("Idle")) << orvani->Output();
  Xdotool({"key", "Down"});
  std::vector<TRecordedRequest> posts;
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  while (posts.size() < 3 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(20ms);
    posts.clear();
    for (const TRecordedRequest& request : server_.Requests()) {
      if (request.Method == "POST") {
        posts.push_back(request);
      }
    }
  }
  ASSERT_EQ(posts.size(), 3u);
  EXPECT_EQ(FormFieldsOf(posts[1]).front(),
            (std::pair<std::string, std::string>{"url", "http://example.com/second"}));
  EXPECT_EQ(FormFieldsOf(posts[2]).back(), (std::pair<std::string, std::string>{"Fn", "v"}));
  Quit(*orvani);
}

} // namespace
} // namespace orvani::test
