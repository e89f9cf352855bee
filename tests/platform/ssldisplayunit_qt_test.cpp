// The secure-connection indicator: padlock files after the About logo's, the padlock shown for
// each value, a capital scheme counting as secure, one redraw per change, files removed at the
// end.
#include "platform/ssldisplayunit_qt.h"

#include "platform/aboutunit_qt.h"
#include "platform/os/drawers.h"
#include "platform/pictures/artwork.h"
#include "platform/pictures/picture.h"
#include "support/qtwindowtestenv.h"
#include "support/scopedenv.h"
#include "support/scratchdir.h"
#include "support/wholefile.h"

#include <QEvent>
#include <QImage>
#include <QObject>
#include <gtest/gtest.h>
#include <memory>

namespace orvani {
namespace {

// Counts the paint events a widget receives.
class TPaintCounter : public QObject {
public:
  int Paints = 0;

protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint)
      ++Paints;
    return false;
  }
};

class SSLDisplayTest : public ::testing::Test {
protected:
  void SetUp() override { RemoveTempDrawer(); }
  void TearDown() override {
    DestroyLogo();
    RemoveTempDrawer();
  }

  // The indicator as drawn over a background of one colour.
  static QImage Drawn(TSSLDisplay& display) {
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(QColor(9, 8, 7));
    // Without the window background, so that the padlock's transparent colour shows ours.
    display.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
  }
  // The padlock picture over the same background.
  static QImage Expected(std::span<const unsigned char> picture) {
    std::unique_ptr<TPictureObject> padlock =
        TPictureObject::LoadFromMemory(picture.data(), picture.size());
    EXPECT_NE(padlock, nullptr);
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(QColor(9, 8, 7));
    for (int y = 0; y < padlock->Height() && y < 16; ++y)
      for (int x = 0; x < padlock->Width() && x < 16; ++x) {
        const uint32_t pixel =
            padlock->Pixels().Pixels[static_cast<size_t>(y) * padlock->Width() + x];
        if (qAlpha(pixel) == 255)
          image.setPixel(x, y, pixel);
      }
    return image;
  }

  // "" when both images are alike, else where and how they first differ.
  static std::string FirstDifference(const QImage& drawn, const QImage& expected) {
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x)
        if (drawn.pixel(x, y) != expected.pixel(x, y))
          return std::to_string(x) + "," + std::to_string(y) + ": " +
                 std::to_string(drawn.pixel(x, y)) + " instead of " +
                 std::to_string(expected.pixel(x, y));
    return "";
  }

  test::TScratchDir scratch_;
  test::TScopedEnv tmpDir_{"TMPDIR", scratch_.Path()};
};

TEST_F(SSLDisplayTest, PadlocksFollowTheAboutLogo) {
  LoadLogo();
  ASSERT_EQ(LogoFileName(), "T:tmp0");
  {
    TSSLDisplay display;
    EXPECT_EQ(display.OpenFileName(), "T:tmp1");
    EXPECT_EQ(display.ClosedFileName(), "T:tmp2");
    EXPECT_EQ(test::ReadWholeFile(ResolvePath("T:tmp2")),
              std::string(reinterpret_cast<const char*>(ClosedPadlockPicture.data()),
                          ClosedPadlockPicture.size()));
  }
  // Both files go with the indicator; the logo's stays.
  EXPECT_FALSE(PathExists("T:tmp1"));
  EXPECT_FALSE(PathExists("T:tmp2"));
  EXPECT_TRUE(PathExists("T:tmp0"));
}

TEST_F(SSLDisplayTest, TheClosedPadlockCountsOnPastTakenNames) {
  test::WriteWholeFile(ResolvePath("T:tmp1"), "taken");
  TSSLDisplay display;
  EXPECT_EQ(display.OpenFileName(), "T:tmp0");
  EXPECT_EQ(display.ClosedFileName(), "T:tmp2");
}

TEST_F(SSLDisplayTest, ShowsThePadlockOfItsValue) {
  TSSLDisplay display;
  EXPECT_FALSE(display.IsSSLOn());
  EXPECT_EQ(display.size(), QSize(16, 16));
  const QImage open = Expected(OpenPadlockPicture);
  const QImage closed = Expected(ClosedPadlockPicture);
  ASSERT_NE(open, closed);
  EXPECT_EQ(FirstDifference(Drawn(display), open), "");
  display.SetIsSSLOn(true);
  EXPECT_EQ(FirstDifference(Drawn(display), closed), "");
}

TEST_F(SSLDisplayTest, PadlocksThatCannotBeWrittenLeaveTheAreaEmpty) {
  const test::TScopedEnv noWay("TMPDIR", scratch_ / "missing/deeper");
  RemoveTempDrawer();
  TSSLDisplay display;
  EXPECT_EQ(display.OpenFileName(), "");
  EXPECT_EQ(display.ClosedFileName(), "");
  QImage empty(16, 16, QImage::Format_ARGB32);
  empty.fill(QColor(9, 8, 7));
  EXPECT_EQ(FirstDifference(Drawn(display), empty), "");
  display.SetIsSSLOn(true);
  EXPECT_EQ(FirstDifference(Drawn(display), empty), "");
}

TEST_F(SSLDisplayTest, SchemeInCapitalsCountsAsSecure) {
  struct TCase {
    const char* BaseUrl;
    bool Secure;
  };
  for (const TCase& c :
       {TCase{"HTTPS://WRP.EXAMPLE.NET", true}, TCase{"Https://wrp.test", true},
        TCase{"https://wrp.test:8443", true}, TCase{"http://wrp.test", false}, TCase{"", false}}) {
    TSSLDisplay display;
    display.SetFromBaseUrl(c.BaseUrl);
    EXPECT_EQ(display.IsSSLOn(), c.Secure) << c.BaseUrl;
  }
}

TEST_F(SSLDisplayTest, SameValueTwiceRedrawsOnce) {
  TSSLDisplay display;
  display.show();
  TPaintCounter counter;
  ASSERT_TRUE(test::RunLoopUntil([&] { return display.isVisible(); }));
  QCoreApplication::processEvents();
  display.installEventFilter(&counter);

  display.SetIsSSLOn(true);
  EXPECT_TRUE(test::RunLoopUntil([&] { return counter.Paints == 1; }));
  display.SetIsSSLOn(true);
  // A change would have been drawn by now; give the loop a pass to be sure nothing is queued.
  display.SetIsSSLOn(true);
  QCoreApplication::processEvents();
  QCoreApplication::sendPostedEvents();
  QCoreApplication::processEvents();
  EXPECT_EQ(counter.Paints, 1);
  display.SetIsSSLOn(false);
  EXPECT_TRUE(test::RunLoopUntil([&] { return counter.Paints == 2; }));
}

} // namespace
} // namespace orvani
