// The built-in picture viewer: the enlargement of small pictures, a file that is no picture, and
// the input it takes while the application is busy.
#include "integrations/pictureviewer_qt.h"

#include "platform/qt/sleep_qt.h"
#include "support/qtwindowtestenv.h"
#include "support/scratchdir.h"
#include "support/wholefile.h"

#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>

#include <stdexcept>

namespace orvani {
namespace {

TEST(PictureViewer, SmallPicturesAreEnlargedByAWholeFactor) {
  EXPECT_EQ(ViewerScale(21, 21), 12);
  EXPECT_EQ(ViewerScale(25, 100), 10);
  EXPECT_EQ(ViewerScale(120, 120), 2);
  EXPECT_EQ(ViewerScale(240, 240), 1);
  EXPECT_EQ(ViewerScale(1000, 300), 1);
  EXPECT_EQ(ViewerScale(1, 1), 16);
  EXPECT_EQ(ViewerScale(0, 10), 1);
}

TEST(PictureViewer, FileThatIsNoPictureRaises) {
  test::TScratchDir dir;
  test::WriteWholeFile(dir / "ovqr.png", "no picture");
  TBuiltInViewer viewer;
  EXPECT_THROW(viewer.ShowPicture(dir / "ovqr.png"), std::runtime_error);
}

// A key typed into a window's line edit arrives only when the window takes input.
bool TakesInput(QLineEdit& edit) {
  edit.clear();
  QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
  QApplication::sendEvent(&edit, &press);
  return edit.text() == "a";
}

TEST(PictureViewer, ExemptWindowTakesInputWhileTheApplicationIsBusy) {
  QDialog exempt;
  QDialog other;
  auto* exemptEdit = new QLineEdit(&exempt);
  auto* otherEdit = new QLineEdit(&other);
  SetBusyExempt(&exempt, true);
  SetApplicationBusy(true);
  EXPECT_TRUE(TakesInput(*exemptEdit));
  EXPECT_FALSE(TakesInput(*otherEdit));
  // A window put to sleep itself still sleeps.
  SetWindowSleep(&exempt, true);
  EXPECT_FALSE(TakesInput(*exemptEdit));
  SetWindowSleep(&exempt, false);
  SetBusyExempt(&exempt, false);
  EXPECT_FALSE(TakesInput(*exemptEdit));
  SetApplicationBusy(false);
  EXPECT_TRUE(TakesInput(*otherEdit));
}

} // namespace
} // namespace orvani
