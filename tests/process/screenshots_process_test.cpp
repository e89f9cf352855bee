// The README's screenshots, taken at desktop scale factor 2 under Xvfb and openbox: the main window
// with a page that Chromium rendered for the size the program asked for, and the About window.
// Not part of the test run; after a change to a window, run
//   build/tests/screenshots_process_test --gtest_also_run_disabled_tests
// and it writes docs/mainwindow.png and docs/aboutwindow.png (ImageMagick's "import").
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "support/childprocess.h"
#include "support/openbox.h"
#include "support/programscratch.h"
#include "support/wholefile.h"
#include "support/wrpserverdouble.h"
#include "support/xprogramtest.h"

namespace orvani::test {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr int kScale = 2;

const char* const kPage = R"(<!doctype html><html><head><meta charset="utf-8">
<title>Example Domain</title><style>
body{margin:0;font-family:DejaVu Serif,serif;background:#f0f0f2}
header{background:#2b4f81;color:#fff;font:bold 24px DejaVu Sans,sans-serif;padding:14px 20px}
main{background:#fff;margin:20px;padding:10px 20px;font-size:16px;line-height:1.15}
a{color:#2a5db0}.boxes{display:flex;gap:20px;margin:40px 0}
.boxes div{flex:1;height:110px;border-radius:8px}
small{font:12px DejaVu Sans,sans-serif;color:#444}</style></head><body>
<header>Example Domain</header><main>
<p>This domain is for use in illustrative examples in documents. You may use this domain in
literature without prior coordination or asking for permission.</p>
<p>The page you see was rendered by a WRP server: it loaded the page in a full browser, painted it
into a picture of the size and colours the client asked for, and answered with a small HTML page
naming the picture and a click map.</p>
<p>Orvani shows that picture one picture pixel per screen pixel and turns clicks, keys, typed text
and the wheel into further requests to the same server.</p>
<p><a href="#">More information...</a></p>
<div class="boxes"><div style="background:#e06c3c"></div><div style="background:#3ca36c"></div>
<div style="background:#6c7ce0"></div></div>
<small>Lorem ipsum dolor sit amet, consectetur adipiscing elit, sed do eiusmod tempor incididunt ut
labore et dolore magna aliqua. Ut enim ad minim veniam, quis nostrud exercitation ullamco laboris
nisi ut aliquip ex ea commodo consequat.</small></main></body></html>)";

class ReadmeScreenshots : public TXProgramTest {
protected:
  // Chromium and import may take a while on a screen this large.
  std::string Run(const std::string& exe, const std::vector<std::string>& args) {
    return TXProgramTest::Run(exe, args, 120s);
  }
  std::string WindowNamed(const std::string& title) {
    return FirstLine(
        Run("/usr/bin/xdotool", {"search", "--sync", "--onlyvisible", "--name", title}));
  }

  TXvfb xvfb_{2560, 2048};
  TProgramScratch scratch_;
  TOpenbox openbox_{xvfb_.Display(), scratch_.Path()};
  TWrpServerDouble server_;
};

TEST_F(ReadmeScreenshots, DISABLED_AtScaleFactorTwo) {
  ASSERT_FALSE(xvfb_.Display().empty());
  ASSERT_TRUE(openbox_.Ready());
  environment_ = scratch_.Environment({"QT_QPA_PLATFORM=xcb", "DISPLAY=" + xvfb_.Display(),
                                       "QT_SCALE_FACTOR=" + std::to_string(kScale)});
  const fs::path docs = fs::path(ORVANI_TEST_DATA_DIR).parent_path().parent_path() / "docs";
  server_.Configure([](TWrpDoubleConfig& c) { c.PageTitle = "Example Domain"; });
  TChildProcess orvani(ORVANI_EXE, {"WRPSERVER=" + server_.BaseUrl(), "https://www.example.com/"},
                       environment_);
  ASSERT_TRUE(server_.WaitForRequests(1, "/img/", 60s)) << orvani.Output();
  ASSERT_TRUE(StatusBecomes("Idle"));

  // The page as Chromium renders it for the device pixels the program asked for.
  std::string width, height;
  for (const auto& [name, value] : FormFieldsOf(server_.RequestsTo("/").front())) {
    if (name == "w")
      width = value;
    if (name == "h")
      height = value;
  }
  ASSERT_FALSE(width.empty());
  const std::string html = scratch_ / "page.html";
  const std::string shot = scratch_ / "page.png";
  WriteWholeFile(html, kPage);
  Run("/usr/bin/chromium", {"--headless", "--no-sandbox", "--disable-gpu", "--hide-scrollbars",
                            "--user-data-dir=" + (scratch_ / "chromium"),
                            "--force-device-scale-factor=" + std::to_string(kScale),
                            "--window-size=" + std::to_string(std::stoi(width) / kScale) + "," +
                                std::to_string(std::stoi(height) / kScale),
                            "--screenshot=" + shot, "file://" + html});
  const std::string picture = ReadWholeFile(shot);
  ASSERT_FALSE(picture.empty());
  server_.Configure([&picture](TWrpDoubleConfig& c) { c.PictureBody = picture; });
  Run(ORVANI_RX_EXE, {"ORVANI.1", "URL", "https://www.example.com/"});
  ASSERT_TRUE(server_.WaitForRequests(2, "/img/", 60s));
  ASSERT_TRUE(StatusBecomes("Idle"));
  std::this_thread::sleep_for(1s); // the last repaint on the screen
  const std::string main = WindowNamed("^Orvani - Example Domain$");
  Run("/usr/bin/import", {"-window", main, (docs / "mainwindow.png").string()});

  // The About window, through the menu bar's keyboard: Alt, the last menu, its first item.
  Run("/usr/bin/xdotool", {"windowactivate", "--sync", main});
  Run("/usr/bin/xdotool", {"key", "alt", "Left", "Down", "Return"});
  const std::string about = WindowNamed("^About Orvani$");
  std::this_thread::sleep_for(1s);
  Run("/usr/bin/import", {"-window", about, (docs / "aboutwindow.png").string()});

  Run(ORVANI_RX_EXE, {"ORVANI.1", "QUIT"});
  int exitCode = -1;
  EXPECT_TRUE(orvani.WaitForExit(60s, exitCode));
}

} // namespace
} // namespace orvani::test
