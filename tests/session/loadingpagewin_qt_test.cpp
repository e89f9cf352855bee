// The session waiting window: its text, and "Abort" ending the program through its callback or,
// without one, by ending the running event loop.
#include "session/loadingpagewin_qt.h"

#include "support/qtwindowtestenv.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

namespace orvani {
namespace {

TEST(LoadingPageWin, ShowsTheWaitingText) {
  TLoadingPageWin win;
  auto* text = win.findChild<QLabel*>("WaitingText");
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->text(), "Starting WRP Session, Please Wait");
  EXPECT_EQ(win.AbortButton()->text(), "Abort");
  EXPECT_TRUE(win.isWindow());
}

TEST(LoadingPageWin, AbortCallsTheAbortCallback) {
  TLoadingPageWin win;
  int aborted = 0;
  win.OnAbort = [&] { ++aborted; };
  win.show();
  win.AbortButton()->click();
  EXPECT_EQ(aborted, 1);
}

TEST(LoadingPageWin, AbortWithoutCallbackEndsTheEventLoop) {
  TLoadingPageWin win;
  win.show();
  // The button is pressed from inside the running loop, as the user would; exec returns only
  // when the loop was ended, and the bound ends it with another code.
  QTimer::singleShot(0, &win, [&] { win.AbortButton()->click(); });
  QTimer::singleShot(20000, &win, [] { QCoreApplication::exit(7); });
  EXPECT_EQ(QCoreApplication::exec(), 0);
}

} // namespace
} // namespace orvani
