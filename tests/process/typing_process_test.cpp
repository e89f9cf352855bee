// Typing into a page of the local test site through the whole program: orvani and its bundled
// renderer (scripts/start.sh) on an Xvfb server with openbox, keys and clicks from xdotool. With
// keys sent as typed, typed text, Backspace and Return reach the page's field as on a desktop
// browser (Home and End too), and a click and keys given while a request runs all arrive after it,
// in order; in the send-text flow the text goes through the send-text field and a second Return
// submits.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "support/childprocess.h"
#include "support/programscratch.h"
#include "support/scratchdir.h"
#include "support/testsite.h"
#include "support/xprogramtest.h"
#include "support/xvfb.h"

namespace orvani::test {
namespace {

using namespace std::chrono_literals;

class TypingIntoAPage : public TXProgramTest {
protected:
  void SetUp() override {
    ASSERT_FALSE(xvfb_.Display().empty()) << "Xvfb did not start";
    environment_ = scratch_.Environment({"QT_QPA_PLATFORM=xcb", "DISPLAY=" + xvfb_.Display(),
                                         std::string("ORVANI_EXE=") + ORVANI_EXE,
                                         std::string("ORVANI_RENDER_EXE=") + ORVANI_RENDER_EXE});
    openbox_ = std::make_unique<TChildProcess>("/usr/bin/openbox", std::vector<std::string>{},
                                               environment_);
  }

  void TearDown() override {
    if (program_) {
      TChildProcess quit(ORVANI_RX_EXE, {"ORVANI.1", "QUIT"}, environment_);
      int code = -1;
      quit.WaitForExit(60s, code);
      program_->WaitForExit(60s, code);
    }
  }

  // Orvani on its own renderer, showing the start page.
  void StartProgram(const std::string& settings) {
    if (!settings.empty()) {
      WriteSettings(settings);
    }
    program_ = std::make_unique<TChildProcess>(std::string(ORVANI_SOURCE_DIR) + "/scripts/start.sh",
                                               std::vector<std::string>{}, environment_);
    ASSERT_FALSE(WindowNamed("^Orvani - Welcome to Orvani$").empty()) << program_->Output();
    ASSERT_TRUE(StatusBecomes("Idle"));
  }

  void WriteSettings(const std::string& text) {
    TChildProcess write("/bin/sh",
                        {"-c", "printf '%s' \"$0\" > \"$1\"", text, scratch_.Home("Orvani.ini")},
                        environment_);
    int code = -1;
    ASSERT_TRUE(write.WaitForExit(10s, code) && code == 0);
  }

  // Loads a page of the test site and waits until it shows under title.
  void Open(const std::string& page, const std::string& title) {
    Run(ORVANI_RX_EXE, {"ORVANI.1", "URL", site_.Url(page)});
    window_ = WindowNamed("^Orvani - " + title + "$");
    ASSERT_FALSE(window_.empty()) << program_->Output();
    ASSERT_TRUE(StatusBecomes("Idle"));
  }

  // A click in the middle of the window: on the page view, which the test pages' field fills.
  void ClickThePage() {
    const std::string geometry = Xdotool({"getwindowgeometry", "--shell", window_});
    auto value = [&](const std::string& name) {
      const size_t p = geometry.find(name + "=");
      return p == std::string::npos ? -1 : std::stoi(geometry.substr(p + name.size() + 1));
    };
    Xdotool({"mousemove", std::to_string(value("X") + value("WIDTH") / 2),
             std::to_string(value("Y") + value("HEIGHT") / 2), "click", "1"});
  }

  std::string WindowNamed(const std::string& title) {
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (std::chrono::steady_clock::now() < deadline) {
      TChildProcess search("/usr/bin/xdotool", {"search", "--name", title}, environment_);
      int code = -1;
      if (search.WaitForExit(60s, code) && code == 0 && !search.Output().empty()) {
        return FirstLine(search.Output());
      }
      std::this_thread::sleep_for(100ms);
    }
    return "";
  }

  TXvfb xvfb_{1280, 1024};
  TProgramScratch scratch_;
  std::unique_ptr<TChildProcess> openbox_;
  std::unique_ptr<TChildProcess> program_;
  TTestSite site_;
  std::string window_;
};

TEST_F(TypingIntoAPage, KeysAsTypedFillTheFieldAndReturnSubmitsIt) {
  StartProgram("");
  Open("search.html", "Test Site Search");
  ClickThePage();
  Xdotool({"type", "--delay", "30", "hello world"});
  Xdotool({"key", "Return"});
  EXPECT_FALSE(WindowNamed("^Orvani - Found: hello world$").empty()) << program_->Output();

  // Ten Backspaces 40 ms apart delete ten characters.
  Open("search.html", "Test Site Search");
  ClickThePage();
  Xdotool({"type", "--delay", "30", "hello world"});
  Xdotool({"key", "--delay", "40", "BackSpace", "BackSpace", "BackSpace", "BackSpace", "BackSpace",
           "BackSpace", "BackSpace", "BackSpace", "BackSpace", "BackSpace"});
  Xdotool({"key", "Return"});
  EXPECT_FALSE(WindowNamed("^Orvani - Found: h$").empty()) << program_->Output();

  // Home and End move in the page's field, as our renderer takes them.
  Open("search.html", "Test Site Search");
  ClickThePage();
  Xdotool({"type", "--delay", "30", "world"});
  Xdotool({"key", "Home"});
  Xdotool({"type", "--delay", "30", "hello "});
  Xdotool({"key", "End"});
  Xdotool({"type", "--delay", "30", "!"});
  Xdotool({"key", "Return"});
  EXPECT_FALSE(WindowNamed("^Orvani - Found: hello world!$").empty()) << program_->Output();

  // A click and three keys given while the search is held back all arrive after it, in order:
  // the click focuses the answer page's field, which then takes the keys.
  Open("slowsearch.html", "Test Site Slow Search");
  ClickThePage();
  Xdotool({"type", "--delay", "30", "ab"});
  Xdotool({"key", "Return"});
  ASSERT_TRUE(site_.Server().WaitForStalled(1, 30s));
  ClickThePage();
  Xdotool({"type", "--delay", "30", "xyz"});
  site_.Server().ReleaseStalls();
  ASSERT_FALSE(WindowNamed("^Orvani - Test Site Search$").empty()) << program_->Output();
  ASSERT_TRUE(StatusBecomes("Idle"));
  Xdotool({"key", "Return"});
  EXPECT_FALSE(WindowNamed("^Orvani - Found: xyz$").empty()) << program_->Output();
}

TEST_F(TypingIntoAPage, InTheSendTextFlowReturnSendsTheTextAndASecondReturnSubmits) {
  StartProgram("[Page]\nSendKeysAsTyped=0\n");
  Open("search.html", "Test Site Search");
  ClickThePage();
  Xdotool({"type", "--delay", "30", "hello world"});
  Xdotool({"key", "--delay", "40", "Return", "Return"});
  EXPECT_FALSE(WindowNamed("^Orvani - Found: hello world$").empty()) << program_->Output();
}

} // namespace
} // namespace orvani::test
