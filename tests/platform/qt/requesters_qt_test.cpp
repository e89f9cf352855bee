// The Qt requesters: button order and results, shortcut marks, plain text, and the file requester's
// drawer, pattern and modes.
#include "platform/qt/requesters_qt.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

#include "platform/qt/sleep_qt.h"
#include "support/scratchdir.h"
#include "support/wholefile.h"

namespace orvani {
namespace {

// Drives real Qt requesters from inside their own modal loops and checks both what they show and
// what they return. A test first arms a callback on a timer, then makes the blocking request; the
// callback inspects the window and ends it by a click, a key, accept or reject, and only then can
// the request return its result. The order matters, because nothing after the request runs while
// the window is up. The tests share one application object, which is made on first use and deleted
// when the test environment is torn down.
QApplication* app = nullptr;

QApplication& App() {
  // QApplication keeps references to argc and argv for its whole life, so they are static and
  // outlast this call.
  static int argc = 1;
  static char name[] = "requesters_qt_test";
  static char* argv[] = {name, nullptr};
  if (app == nullptr)
    app = new QApplication(argc, argv);
  return *app;
}

// The application ends before the program's exit: Qt's input devices made for synthetic key
// events must go while the rest of Qt is still there.
class TAppEnvironment : public ::testing::Environment {
public:
  void TearDown() override {
    delete app;
    // Cleared so that a later App() call would build a new application instead of returning a
    // deleted one.
    app = nullptr;
  }
};
// Registered during static initialisation, before the tests run. GoogleTest takes ownership of the
// environment, so it must not be deleted here.
const auto* const kAppEnvironment = ::testing::AddGlobalTestEnvironment(new TAppEnvironment);

// Runs act on the first modal window once it is up, polling from the event loop of the modal
// requester itself; gives up (and fails the test) after a generous time.
void WhenModalShows(std::function<void(QWidget*)> act) {
  auto* timer = new QTimer(&App());
  // Shared with the lambda because this function returns before the timer first fires.
  auto started = std::make_shared<QElapsedTimer>();
  started->start();
  QObject::connect(timer, &QTimer::timeout, [timer, act, started] {
    if (QWidget* modal = QApplication::activeModalWidget()) {
      // Stopped before act runs, so that a nested event loop inside act cannot fire the callback
      // again. The timer is emitting its own signal here, hence deleteLater instead of delete.
      timer->stop();
      timer->deleteLater();
      act(modal);
    } else if (started->elapsed() > 20000) {
      timer->stop();
      timer->deleteLater();
      ADD_FAILURE() << "no requester appeared";
    }
  });
  timer->start(5);
}

class QtRequestersTest : public ::testing::Test {
protected:
  void SetUp() override { App(); }
  TQtRequesters requesters;
};

TEST_F(QtRequestersTest, ButtonsStandLeftToRightAndCountFromOneWithTheRightmostZero) {
  const std::vector<std::string> labels{"_Yes", "_Maybe", "_No"};
  for (int press = 1; press <= 3; ++press) {
    std::vector<QString> captions;
    std::vector<int> lefts;
    QString text;
    WhenModalShows([&](QWidget* modal) {
      EXPECT_EQ(modal->objectName(), "RequesterBox");
      auto* box = qobject_cast<QMessageBox*>(modal);
      ASSERT_NE(box, nullptr);
      text = box->text();
      EXPECT_EQ(box->textFormat(), Qt::PlainText);
      for (int i = 1; i <= 3; ++i) {
        auto* button = box->findChild<QPushButton*>(QString("RequesterButton%1").arg(i));
        ASSERT_NE(button, nullptr);
        captions.push_back(button->text());
        // Positions are mapped to the box itself, so they compare correctly whatever widget the
        // buttons are laid out in.
        lefts.push_back(button->mapTo(box, QPoint(0, 0)).x());
      }
      box->findChild<QPushButton*>(QString("RequesterButton%1").arg(press))->click();
    });
    // Blocks until the click, so the locals captured by reference are still alive in the callback
    // and filled in afterwards.
    const int result = requesters.Request("Question", "<b>not bold</b>", labels);
    // With three labels, presses 1, 2 and 3 must give 1, 2 and 0.
    EXPECT_EQ(result, press == 3 ? 0 : press);
    EXPECT_EQ(text, "<b>not bold</b>");
    EXPECT_EQ(captions, (std::vector<QString>{"&Yes", "&Maybe", "&No"}));
    ASSERT_EQ(lefts.size(), 3u);
    EXPECT_LT(lefts[0], lefts[1]);
    EXPECT_LT(lefts[1], lefts[2]);
  }
}

TEST_F(QtRequestersTest, ClosingWithoutAChoiceGivesZero) {
  WhenModalShows([](QWidget* modal) { modal->close(); });
  EXPECT_EQ(requesters.Request("Message", "text", {"_Yes", "_No"}), 0);
}

TEST_F(QtRequestersTest, MessageBoxHasOneOkButton) {
  QString title;
  int buttons = 0;
  WhenModalShows([&](QWidget* modal) {
    title = modal->windowTitle();
    buttons = static_cast<int>(modal->findChildren<QPushButton*>().size());
    modal->findChild<QPushButton*>("RequesterButton1")->click();
  });
  // A single button is also the rightmost one, so RequesterButton1 gives 0 and not 1.
  EXPECT_EQ(requesters.Request("Message", "Loading error", {"_OK"}), 0);
  EXPECT_EQ(title, "Message");
  EXPECT_EQ(buttons, 1);
}

TEST_F(QtRequestersTest, RequesterTakesInputWhileTheApplicationIsBusy) {
  SetApplicationBusy(true);
  WhenModalShows([](QWidget* modal) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // sendEvent delivers at once, so the visibility check right after it already shows whether
    // Escape ended the requester.
    QApplication::sendEvent(modal, &press);
    if (modal->isVisible()) {
      ADD_FAILURE() << "the requester took no key";
      // Closes the window after a failure so that Request can return and the test can finish.
      modal->close();
    }
  });
  EXPECT_EQ(requesters.Request("Message", "No URL loaded", {"_Yes", "_No"}), 0);
  // The busy state belongs to the application, which later tests share, so it is switched off
  // again.
  SetApplicationBusy(false);
}

class QtFileRequesterTest : public QtRequestersTest {
protected:
  void SetUp() override {
    QtRequestersTest::SetUp();
    test::WriteWholeFile(drawer / "a.png", "x");
    test::WriteWholeFile(drawer / "b.txt", "x");
  }
  test::TScratchDir drawer;
};

TEST_F(QtFileRequesterTest, OpenStartsInTheDrawerWithThePatternAndGivesThePath) {
  QString directory;
  QStringList filters;
  QFileDialog::AcceptMode mode{};
  WhenModalShows([&](QWidget* modal) {
    auto* dialog = qobject_cast<QFileDialog*>(modal);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->objectName(), "FileRequester");
    EXPECT_EQ(dialog->windowTitle(), "Load Picture");
    // Read while the dialog is still up; the checks after RequestFile use these copies.
    directory = dialog->directory().absolutePath();
    filters = dialog->nameFilters();
    mode = dialog->acceptMode();
    dialog->selectFile("a.png");
    static_cast<QDialog*>(dialog)->accept(); // QFileDialog::accept, through the public slot
  });
  TFileRequest request;
  request.Title = "Load Picture";
  request.Drawer = drawer.Path();
  request.Pattern = "#?.(png|gif)";
  const auto chosen = requesters.RequestFile(request);
  // Both sides go through QDir, so a difference in path spelling does not count as a mismatch.
  EXPECT_EQ(directory, QDir(QString::fromStdString(drawer.Path())).absolutePath());
  // The two alternatives of "#?.(png|gif)" become one filter entry holding two wildcards, not two
  // entries.
  EXPECT_EQ(filters, QStringList{"*.png *.gif"});
  EXPECT_EQ(mode, QFileDialog::AcceptOpen);
  EXPECT_EQ(chosen, drawer / "a.png");
}

TEST_F(QtFileRequesterTest, SaveTakesANameThatDoesNotExistYet) {
  WhenModalShows([&](QWidget* modal) {
    auto* dialog = qobject_cast<QFileDialog*>(modal);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
    // Nothing is selected here, so the accepted name must come from request.Name.
    static_cast<QDialog*>(dialog)->accept(); // QFileDialog::accept, through the public slot
  });
  TFileRequest request;
  request.Title = "Save";
  request.Drawer = drawer.Path();
  request.Name = "new.png";
  request.SaveMode = true;
  EXPECT_EQ(requesters.RequestFile(request), drawer / "new.png");
}

TEST_F(QtFileRequesterTest, ADrawerNotMadeYetStartsInItsNearestParent) {
  QString directory;
  WhenModalShows([&](QWidget* modal) {
    directory = qobject_cast<QFileDialog*>(modal)->directory().absolutePath();
    static_cast<QDialog*>(modal)->reject();
  });
  TFileRequest request;
  request.Title = "Save";
  // SetUp makes only two files, so neither Downloads nor later exists and the search must climb
  // two levels to the scratch drawer.
  request.Drawer = drawer / "Downloads/later";
  request.SaveMode = true;
  EXPECT_EQ(requesters.RequestFile(request), std::nullopt);
  EXPECT_EQ(directory, QDir(QString::fromStdString(drawer.Path())).absolutePath());
}

TEST_F(QtFileRequesterTest, DrawersOnlyGivesTheDrawerAndCancelGivesNothing) {
  WhenModalShows([&](QWidget* modal) {
    auto* dialog = qobject_cast<QFileDialog*>(modal);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->fileMode(), QFileDialog::Directory);
    // Accepted without selecting anything, so the starting drawer itself is the answer.
    static_cast<QDialog*>(dialog)->accept(); // QFileDialog::accept, through the public slot
  });
  TFileRequest request;
  request.Title = "Download drawer";
  request.Drawer = drawer.Path();
  request.DrawersOnly = true;
  EXPECT_EQ(requesters.RequestFile(request), drawer.Path());

  // Each armed callback serves one window, so the second request needs its own.
  WhenModalShows([](QWidget* modal) { static_cast<QDialog*>(modal)->reject(); });
  EXPECT_EQ(requesters.RequestFile(request), std::nullopt);
}

} // namespace
} // namespace orvani
