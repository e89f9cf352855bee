// Pages at the screen's scale, on the bundled rendering server with real Chromium: Orvani on an
// Xvfb screen at QT_SCALE_FACTOR 1 and 2 shows the same page of the local test site; measured on
// the screen (where the picture is shown one picture pixel per device pixel), the page's text and
// its link are twice as tall at factor 2, as in a desktop browser on that screen, and a click on
// the link still follows it.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "support/childprocess.h"
#include "support/programscratch.h"
#include "support/testsite.h"
#include "support/xprogramtest.h"
#include "support/xscreenshot.h"
#include "support/xvfb.h"

namespace orvani::test {
namespace {

using namespace std::chrono_literals;

constexpr uint32_t kPageBackground = 0xFFE0C0; // scaled.html's body
constexpr uint32_t kLinkColour = 0x0000FF;     // its link block

// The smallest rectangle holding every screen pixel that passes, as left, top, right, bottom
// (exclusive); all -1 when none does.
struct TBox {
  int Left = -1, Top = -1, Right = -1, Bottom = -1;
  int Width() const { return Right - Left; }
  int Height() const { return Bottom - Top; }
};

template <typename Test> TBox BoxOf(const TPictureObject& screen, const TBox& within, Test passes) {
  TBox box;
  for (int y = within.Top; y < within.Bottom; ++y) {
    for (int x = within.Left; x < within.Right; ++x) {
      if (!passes(ScreenPixel(screen, x, y))) {
        continue;
      }
      box.Left = box.Left < 0 ? x : std::min(box.Left, x);
      box.Right = std::max(box.Right, x + 1);
      box.Top = box.Top < 0 ? y : box.Top;
      box.Bottom = y + 1;
    }
  }
  return box;
}

bool Dark(uint32_t rgb) {
  return ((rgb >> 16) & 0xFF) < 96 && ((rgb >> 8) & 0xFF) < 96 && (rgb & 0xFF) < 96;
}

// What one run of Orvani showed of scaled.html.
struct TShown {
  TBox Text;
  TBox Link;
};

class PageAtScreenScale : public TXProgramTest {
protected:
  void SetUp() override {
    ASSERT_FALSE(xvfb_.Display().empty()) << "Xvfb did not start";
    render_ = std::make_unique<TChildProcess>(
        ORVANI_RENDER_EXE, std::vector<std::string>{"--port", "0"}, renderScratch_.Environment({}));
    ASSERT_TRUE(render_->WaitForOutput("\n", 60s)) << render_->Output();
    const std::string line = FirstLine(render_->Output());
    const std::string prefix = "orvani-render listening on ";
    ASSERT_EQ(line.rfind(prefix, 0), 0u) << line;
    base_ = line.substr(prefix.size());
  }

  // Runs Orvani at the scale factor on scaled.html, measures the page on the screen and, when
  // asked, clicks the link and sees the next page.
  TShown ShowAt(const std::string& scale, bool clickLink) {
    TProgramScratch scratch;
    environment_ = scratch.Environment(
        {"QT_QPA_PLATFORM=xcb", "DISPLAY=" + xvfb_.Display(), "QT_SCALE_FACTOR=" + scale});
    TChildProcess orvani(ORVANI_EXE, {"WRPSERVER=" + base_, site_.Url("scaled.html")},
                         environment_);
    TShown shown;
    Xdotool({"search", "--sync", "--name", "^Orvani - Test Site Scaled$"});
    EXPECT_TRUE(StatusBecomes("Idle")) << orvani.Output();
    const auto screen = TakeScreenshot(xvfb_.Display(), scratch / "screen.png");
    EXPECT_NE(screen, nullptr);
    if (screen == nullptr) {
      return shown;
    }
    const TBox whole{0, 0, screen->Width(), screen->Height()};
    const TBox page = BoxOf(*screen, whole, [](uint32_t rgb) { return rgb == kPageBackground; });
    EXPECT_GT(page.Width(), 0) << "the page is not on the screen";
    if (page.Width() > 0) {
      shown.Text = BoxOf(*screen, page, Dark);
      shown.Link = BoxOf(*screen, page, [](uint32_t rgb) { return rgb == kLinkColour; });
    }
    if (clickLink && shown.Link.Width() > 0) {
      Xdotool({"mousemove", std::to_string((shown.Link.Left + shown.Link.Right) / 2),
               std::to_string((shown.Link.Top + shown.Link.Bottom) / 2), "click", "1"});
      EXPECT_FALSE(Xdotool({"search", "--sync", "--name", "^Orvani - Test Site Next$"}).empty());
      EXPECT_TRUE(StatusBecomes("Idle"));
    }
    Run(ORVANI_RX_EXE, {"ORVANI.1", "QUIT"});
    int exitCode = -1;
    EXPECT_TRUE(orvani.WaitForExit(60s, exitCode));
    EXPECT_EQ(exitCode, 0) << orvani.Output();
    return shown;
  }

  TXvfb xvfb_{1280, 1024};
  TProgramScratch renderScratch_;
  std::unique_ptr<TChildProcess> render_;
  std::string base_;
  TTestSite site_;
};

TEST_F(PageAtScreenScale, TextIsTwiceAsTallAtFactorTwoAndTheLinkStillFollows) {
  const TShown one = ShowAt("1", false);
  const TShown two = ShowAt("2", true);
  ASSERT_GT(one.Text.Height(), 5) << "no text found at factor 1";
  ASSERT_GT(two.Text.Height(), 5) << "no text found at factor 2";
  // Glyph edges fall on whole pixels differently at each size: a pixel either way.
  std::printf("text %dx%d / %dx%d, link %dx%d / %dx%d\n", one.Text.Width(), one.Text.Height(),
              two.Text.Width(), two.Text.Height(), one.Link.Width(), one.Link.Height(),
              two.Link.Width(), two.Link.Height());
  EXPECT_NEAR(two.Text.Height(), 2 * one.Text.Height(), 2)
      << one.Text.Height() << " at factor 1, " << two.Text.Height() << " at factor 2";
  EXPECT_NEAR(two.Text.Width(), 2 * one.Text.Width(), 4);
  EXPECT_NEAR(two.Link.Height(), 2 * one.Link.Height(), 1);
  EXPECT_NEAR(two.Link.Width(), 2 * one.Link.Width(), 1);
}

} // namespace
} // namespace orvani::test
