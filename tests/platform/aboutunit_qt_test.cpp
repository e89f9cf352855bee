// The About window: the server rows filled by AboutOrvani and hidden while empty, addresses that
// call GotoUrl and close the window, "Close", and the logo in its temporary file.
#include "platform/aboutunit_qt.h"

#include "app/session.h"
#include "platform/aboutunit.h"
#include "platform/os/drawers.h"
#include "platform/pictures/artwork.h"
#include "platform/pictures/picture.h"
#include "support/qtwindowtestenv.h"
#include "support/scopedenv.h"
#include "support/scratchdir.h"
#include "support/wholefile.h"

#include <QApplication>
#include <QBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <gtest/gtest.h>
#include <vector>

namespace orvani {
namespace {

// TearDown runs before these members are destroyed, and they are destroyed in reverse order of
// declaration. The window therefore goes first and the scratch directory last. scratch_ has to
// stay ahead of tmpDir_, whose initialiser asks it for its path.
class AboutWinTest : public ::testing::Test {
protected:
  // The members are already built here, so TMPDIR points into the scratch directory before the
  // drawer is touched. The session variables are globals, and a value assigned by one test would
  // otherwise leak into the next.
  void SetUp() override {
    RemoveTempDrawer();
    ResetSessionVariables();
  }
  void TearDown() override {
    DestroyLogo();
    RemoveTempDrawer();
    ResetSessionVariables();
  }

  // sendEvent delivers synchronously, so whatever the click causes has happened when this returns.
  // The press lists the button among those held down; the release lists none, as Qt reports a real
  // click.
  static void Click(QWidget* widget, Qt::MouseButton button = Qt::LeftButton) {
    const QPointF at = QRectF(widget->rect()).center();
    QMouseEvent press(QEvent::MouseButtonPress, at, widget->mapToGlobal(at), button, button,
                      Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at, widget->mapToGlobal(at), button,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    QApplication::sendEvent(widget, &release);
  }

  test::TScratchDir scratch_;
  test::TScopedEnv tmpDir_{"TMPDIR", scratch_.Path()};
  TAboutWin win_;
};

TEST_F(AboutWinTest, ServerRowsComeInPlaces12To14) {
  auto* layout = qobject_cast<QBoxLayout*>(win_.layout());
  ASSERT_NE(layout, nullptr);
  // Counted from 1, as the window's rows are numbered: row 1 is the logo, 16 is "Close".
  EXPECT_EQ(layout->count(), 16);
  // indexOf counts from 0 and gives -1 for a widget outside the layout, so a missing row would
  // appear as place 0 and fail the comparison.
  EXPECT_EQ(layout->indexOf(win_.ServerTextLabel()) + 1, 12);
  EXPECT_EQ(layout->indexOf(win_.ServerVersionLabel()) + 1, 13);
  EXPECT_EQ(layout->indexOf(win_.OrvaniVersionLabel()) + 1, 14);
  EXPECT_EQ(layout->indexOf(win_.findChild<QPushButton*>("CloseButton")) + 1, 16);
  EXPECT_EQ(win_.windowTitle(), "About Orvani");
}

TEST_F(AboutWinTest, VersionRowsHiddenBeforeAPage) {
  // With OwnServer false the first row is worded by the scheme of the base URL: https gives
  // "Secure", http gives "Unsecure". With it true the row shows the address itself.
  OwnServer = false;
  OrvaniBaseURL = "https://wrp.example.net:8443";
  win_.AboutOrvani();
  // A child of a hidden window counts as not visible, so without this check the two EXPECT_FALSE
  // lines below could pass for the wrong reason.
  ASSERT_TRUE(win_.isVisible());
  EXPECT_TRUE(win_.ServerTextLabel()->isVisible());
  EXPECT_EQ(win_.ServerTextLabel()->text(), "Secure Orvani Server");
  EXPECT_FALSE(win_.ServerVersionLabel()->isVisible());
  EXPECT_FALSE(win_.OrvaniVersionLabel()->isVisible());

  // A page has brought the server's versions.
  win_.close();
  OrvaniBaseURL = "http://wrp.example.net:8080";
  WRPVers = "WRP 4.6.3";
  OrvaniServerVers = "Orvani Server 1.2";
  win_.AboutOrvani();
  EXPECT_EQ(win_.ServerTextLabel()->text(), "Unsecure Orvani Server");
  EXPECT_TRUE(win_.ServerVersionLabel()->isVisible());
  EXPECT_EQ(win_.ServerVersionLabel()->text(), "WRP 4.6.3");
  EXPECT_TRUE(win_.OrvaniVersionLabel()->isVisible());
  EXPECT_EQ(win_.OrvaniVersionLabel()->text(), "Orvani Server 1.2");

  // Setting a row empty hides it again.
  win_.SetServerText("");
  EXPECT_FALSE(win_.ServerTextLabel()->isVisible());
}

TEST_F(AboutWinTest, NamedServerShowsItsAddress) {
  OwnServer = true;
  OrvaniBaseURL = "http://192.168.1.20:8080";
  win_.AboutOrvani();
  EXPECT_EQ(win_.ServerTextLabel()->text(), "http://192.168.1.20:8080");
}

TEST_F(AboutWinTest, AddressClickLoadsItAndClosesTheWindow) {
  std::vector<std::string> loaded;
  win_.OnGotoUrl = [&](const std::string& url) {
    EXPECT_TRUE(win_.isVisible()); // loaded first, closed after
    loaded.push_back(url);
  };
  // The four labels share one object name. The URLs expected at the end are in the order in which
  // findChildren returns them.
  const QList<QLabel*> addresses = win_.findChildren<QLabel*>("AboutAddress");
  ASSERT_EQ(addresses.size(), 4);
  for (QLabel* address : addresses) {
    EXPECT_TRUE(address->font().underline());
    // The previous round's click closed the window, so it is shown again for each address.
    win_.show();
    Click(address, Qt::RightButton); // not a click on the address
    EXPECT_TRUE(win_.isVisible());
    Click(address);
    EXPECT_FALSE(win_.isVisible());
  }
  EXPECT_EQ(loaded, (std::vector<std::string>{kAboutCommunitySite, kAboutDistributorSource,
                                              kAboutServerSource, kAboutWrpSource}));
}

TEST_F(AboutWinTest, CloseHidesTheWindow) {
  win_.show();
  win_.findChild<QPushButton*>("CloseButton")->click();
  EXPECT_FALSE(win_.isVisible());
}

TEST_F(AboutWinTest, LogoGoesToTheNextFreeTemporaryFile) {
  // With tmp0 occupied the loader has to move on to tmp1, and neither loading nor destroying the
  // logo may touch the file that was already there.
  test::WriteWholeFile(ResolvePath("T:tmp0"), "taken");
  LoadLogo();
  EXPECT_EQ(LogoFileName(), "T:tmp1");
  EXPECT_EQ(test::ReadWholeFile(ResolvePath("T:tmp1")),
            std::string(reinterpret_cast<const char*>(LogoPicture.data()), LogoPicture.size()));
  EXPECT_TRUE(LogoLoaded());
  EXPECT_EQ(test::ReadWholeFile(ResolvePath("T:tmp0")), "taken");

  DestroyLogo();
  EXPECT_FALSE(LogoLoaded());
  EXPECT_FALSE(PathExists("T:tmp1"));
  EXPECT_TRUE(PathExists("T:tmp0"));
}

TEST_F(AboutWinTest, LogoIsDrawnOverTheBackground) {
  LoadLogo();
  ASSERT_TRUE(LogoLoaded());
  const std::unique_ptr<TPictureObject> logo =
      TPictureObject::LoadFromMemory(LogoPicture.data(), LogoPicture.size());
  ASSERT_NE(logo, nullptr);
  ASSERT_EQ(logo->Width(), 48);
  ASSERT_EQ(logo->Height(), 16);

  // One pixel larger than the 48x16 logo on each side. Drawn at (1,1), the logo covers x 1 to 48
  // and y 1 to 16, which leaves (0,0) and (49,17) as background.
  QImage target(50, 18, QImage::Format_ARGB32);
  target.fill(QColor(1, 2, 3));
  {
    QPainter painter(&target);
    DrawLogo(painter, QRect(1, 1, 48, 16));
  }
  int opaque = 0;
  int transparent = 0;
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 48; ++x) {
      // Pixels lie row by row, 48 to a row: x=5, y=2 is index 101 and is drawn at (6,3) in the
      // target.
      const uint32_t pixel = logo->Pixels().Pixels[static_cast<size_t>(y) * 48 + x];
      const QRgb drawn = target.pixel(x + 1, y + 1);
      // Only fully opaque and fully transparent pixels have an exact expected colour; partly
      // transparent ones are blended and are not compared.
      if (qAlpha(pixel) == 255) {
        ++opaque;
        EXPECT_EQ(drawn, pixel) << x << "," << y;
      } else if (qAlpha(pixel) == 0) {
        ++transparent;
        EXPECT_EQ(drawn, qRgb(1, 2, 3)) << x << "," << y;
      }
    }
  }
  // Both kinds must have occurred, or the loop would have passed without comparing anything.
  EXPECT_GT(opaque, 0);
  EXPECT_GT(transparent, 0);
  // Nothing outside the logo's rectangle.
  EXPECT_EQ(target.pixel(0, 0), qRgb(1, 2, 3));
  EXPECT_EQ(target.pixel(49, 17), qRgb(1, 2, 3));
}

TEST_F(AboutWinTest, NoTemporaryDrawerMeansNoLogo) {
  const test::TScopedEnv noWay("TMPDIR", scratch_ / "missing/deeper");
  RemoveTempDrawer();
  LoadLogo();
  EXPECT_FALSE(LogoLoaded());
  EXPECT_EQ(LogoFileName(), "");
  QImage target(48, 16, QImage::Format_ARGB32);
  target.fill(QColor(1, 2, 3));
  {
    QPainter painter(&target);
    DrawLogo(painter, target.rect());
  }
  // Drawing without a loaded logo must be harmless and leave the background as it was.
  EXPECT_EQ(target.pixel(10, 8), qRgb(1, 2, 3));
}

} // namespace
} // namespace orvani
