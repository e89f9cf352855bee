// The busy window: its text, its bare frame, and OpenBusy / CloseBusy.
#include "downloads/busywindow_qt.h"

#include <QLabel>
#include <QLayout>
#include <gtest/gtest.h>

#include "support/qtwindowtestenv.h"

namespace orvani {
namespace {

class BusyWindowTest : public ::testing::Test {
protected:
  void SetUp() override { BusyWindow = new TBusyWindow(); }
  void TearDown() override {
    delete BusyWindow;
    BusyWindow = nullptr;
  }
};

TEST_F(BusyWindowTest, ShowsPleaseWaitInABareWindow) {
  EXPECT_EQ(BusyWindow->windowTitle(), QStringLiteral("Busy"));
  EXPECT_EQ(BusyWindow->Text()->text(), QStringLiteral("    Please Wait    "));
  EXPECT_TRUE(BusyWindow->windowFlags() & Qt::FramelessWindowHint); // no gadgets, no drag bar
  EXPECT_TRUE(BusyWindow->isWindow());
  // Space above and below the text.
  BusyWindow->layout()->activate();
  EXPECT_EQ(BusyWindow->Text()->geometry().top(), 10);
  EXPECT_EQ(BusyWindow->height() - BusyWindow->Text()->geometry().bottom() - 1, 10);
  EXPECT_TRUE(BusyWindow->isHidden()); // created hidden at start
}

TEST_F(BusyWindowTest, OpenAndCloseShowAndHideIt) {
  OpenBusy();
  EXPECT_TRUE(BusyWindow->isVisible());
  CloseBusy();
  EXPECT_FALSE(BusyWindow->isVisible());
  // Closing twice, or before opening, is harmless.
  CloseBusy();
  EXPECT_FALSE(BusyWindow->isVisible());
}

TEST(BusyWindowAbsentTest, OpenAndCloseWithoutAWindowDoNothing) {
  ASSERT_EQ(BusyWindow, nullptr);
  OpenBusy();
  CloseBusy();
  EXPECT_EQ(BusyWindow, nullptr);
}

} // namespace
} // namespace orvani
