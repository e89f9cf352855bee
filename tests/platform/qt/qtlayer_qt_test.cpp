// The Qt toolkit layer under the offscreen platform: the GUI queue's wake-up inside a running
// event loop, the application loop with its scripting port, window identifiers, menus, button
// labels, fixed widths, the busy state and window sleep, timers and the toolkit settings.
#include "integrations/scriptport.h"
#include "platform/os/guiqueue.h"
#include "platform/os/ports.h"
#include "platform/qt/application_qt.h"
#include "platform/qt/menus_qt.h"
#include "platform/qt/sleep_qt.h"
#include "platform/qt/timer_qt.h"
#include "platform/qt/toolkitsettings_qt.h"
#include "platform/qt/widgets_qt.h"
#include "platform/qt/windowid_qt.h"
#include "support/scripted_requesters.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QEventLoop>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <atomic>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <unistd.h>

#include "support/qtrunloop.h"

namespace orvani {
namespace {

namespace fs = std::filesystem;

// One Qt application and one application object for the whole program, with a program drawer of
// its own.
class TQtEnvironment : public ::testing::Environment {
public:
  // mkdtemp writes the real name over the X's in pattern, so the string must be writable.
  // ORVANI_HOME is set before the application objects are built, and the toolkit settings test
  // relies on its file being found in this directory.
  void SetUp() override {
    std::string pattern = fs::temp_directory_path().string() + "/orvani-qttest-XXXXXX";
    home_ = ::mkdtemp(pattern.data());
    ::setenv("ORVANI_HOME", home_.c_str(), 1);
    // QApplication keeps references to argc and argv for its whole life, which lasts beyond SetUp,
    // so they are static.
    static int argc = 1;
    static char name[] = "qtlayer_qt_test";
    static char* argv[] = {name, nullptr};
    qtApp_ = std::make_unique<TQtApplication>(argc, argv);
    app_ = std::make_unique<TApplication>();
  }
  void TearDown() override {
    // The order is the reverse of SetUp: the program's object goes while Qt still exists, and the
    // directory goes last, when neither object can use it any more.
    app_.reset();
    qtApp_.reset();
    fs::remove_all(home_);
  }
  static std::string Home() { return home_; }

private:
  // Static, so that tests can reach the path through Home() without the environment object. It is
  // empty until SetUp has run, so it must not be read during static initialisation.
  static inline std::string home_;
  std::unique_ptr<TQtApplication> qtApp_;
  std::unique_ptr<TApplication> app_;
};

// Registration happens while static objects are built, before any test runs. GoogleTest takes
// ownership of the environment and deletes it.
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new TQtEnvironment);

using test::RunLoopUntil;

// ---- The GUI call queue's wake-up ---------------------------------------------------------------

TEST(GuiWakeUp, WorkerCallsRunInsideARunningLoop) {
  // Six workers make 40 calls each. Every call notes the thread it ran in, and all 240 must be
  // delivered and run in this one.
  const std::thread::id guiThread = std::this_thread::get_id();
  constexpr int kWorkers = 6;
  constexpr int kCalls = 40;
  // Atomic, because the workers write and the GUI thread reads them without a lock.
  std::atomic<int> ranInGui{0};
  std::atomic<int> ranElsewhere{0};
  std::atomic<int> delivered{0};
  std::atomic<int> finished{0};
  std::vector<std::thread> workers;
  for (int w = 0; w < kWorkers; ++w) {
    workers.emplace_back([&] {
      for (int i = 0; i < kCalls; ++i) {
        const bool ok = Synchronize([&] {
          if (std::this_thread::get_id() == guiThread)
            ++ranInGui;
          else
            ++ranElsewhere;
        });
        // Synchronize returns whether the call was carried out, so delivered counts the successes
        // as the workers see them.
        if (ok)
          ++delivered;
      }
      ++finished;
    });
  }
  // Nothing but the event loop runs the queue here: every call must have woken it.
  QEventLoop loop;
  QTimer::singleShot(20000, &loop, &QEventLoop::quit);
  QTimer check;
  // The loop must go on until the workers are finished: a worker still waiting for the GUI thread
  // could not be joined below.
  QObject::connect(&check, &QTimer::timeout, &loop, [&] {
    if (finished == kWorkers)
      loop.quit();
  });
  check.start(10);
  loop.exec();
  for (std::thread& t : workers)
    t.join();
  EXPECT_EQ(delivered.load(), kWorkers * kCalls);
  EXPECT_EQ(ranInGui.load(), kWorkers * kCalls);
  EXPECT_EQ(ranElsewhere.load(), 0);
}

// ---- The application loop and its port ----------------------------------------------------------

class TFakeTarget : public TScriptTarget {
public:
  // The three answers are fixed: no request running, server known, nothing queued. In this state a
  // URL command is expected to reach EnterUrl, which records it, and not QueueUrl, which drops it.
  bool RequestInProgress() const override { return false; }
  bool ServerKnown() const override { return true; }
  bool UrlQueued() const override { return false; }
  void EnterUrl(const std::string& url) override { urls.push_back(url); }
  void QueueUrl(const std::string&) override {}
  void BringToFront() override { ++fronts; }
  std::vector<std::string> urls;
  int fronts = 0;
};

// A close handler that opens a loop of its own (as a message box does) still ends the GUI loop
// once it has accepted the close.
TEST(Application, CloseHandlerWithItsOwnLoopStillEndsTheLoop) {
  TApplication& app = *TApplication::Instance();
  struct TMessageOnClose : QWidget {
    void closeEvent(QCloseEvent* event) override {
      // The inner loop runs for 50 ms inside the close handler, so the close is accepted only
      // after another loop has started and ended within the outer one.
      QEventLoop message;
      QTimer::singleShot(50, &message, &QEventLoop::quit);
      message.exec();
      event->accept();
    }
  } mainWindow;
  app.SetMainWindow(&mainWindow);
  // Tells the two ways out of Run apart: the loop ended by the close, or the 20 second bound
  // stopped it.
  bool boundReached = false;
  // A timer of 0 ms fires only once the loop runs, so the window is closed from inside Run and not
  // before it.
  QTimer::singleShot(0, &mainWindow, [&mainWindow] { mainWindow.close(); });
  QTimer::singleShot(20000, [&boundReached] {
    boundReached = true;
    QCoreApplication::quit();
  });
  app.Run();
  EXPECT_FALSE(boundReached);
  EXPECT_FALSE(mainWindow.isVisible());
  // After Run the queue refuses calls from workers, so it is opened again for the tests that
  // follow.
  ReopenGuiQueue();
  // The application object outlives this test, so it must let go of the window before the window
  // is destroyed.
  app.SetMainWindow(nullptr);
}

TEST(Application, HidingTheMainWindowKeepsTheLoopAndClosingItHiddenEndsIt) {
  TApplication& app = *TApplication::Instance();
  QWidget mainWindow;
  app.SetMainWindow(&mainWindow);
  bool boundReached = false;
  bool runningAfterHide = false;
  QTimer::singleShot(0, &mainWindow, [&] {
    mainWindow.hide();
    // The second timer can fire only if the loop survived the hiding. It then closes a window that
    // is already hidden, which must still end the loop.
    QTimer::singleShot(20, &mainWindow, [&] {
      runningAfterHide = true;
      mainWindow.close();
    });
  });
  QTimer::singleShot(20000, [&boundReached] {
    boundReached = true;
    QCoreApplication::quit();
  });
  app.Run();
  EXPECT_TRUE(runningAfterHide);
  EXPECT_FALSE(boundReached);
  ReopenGuiQueue();
  app.SetMainWindow(nullptr);
}

TEST(Application, AByteOnTheEndSignalPipeEndsTheLoop) {
  TApplication& app = *TApplication::Instance();
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  // The read end doesn't block, so a read with nothing left in the pipe returns at once and can't
  // hold up the GUI thread.
  ASSERT_EQ(::fcntl(fds[0], F_SETFL, O_NONBLOCK), 0);
  app.SetEndSignalPipe(fds[0]);
  QWidget mainWindow;
  app.SetMainWindow(&mainWindow);
  bool boundReached = false;
  QTimer::singleShot(0, [&fds] { EXPECT_EQ(::write(fds[1], "\x0f", 1), 1); });
  QTimer::singleShot(20000, [&boundReached] {
    boundReached = true;
    QCoreApplication::quit();
  });
  app.Run();
  EXPECT_FALSE(boundReached);
  // The pipe is taken from the application before its ends are closed. The system may give the
  // same numbers to other files later, and those must not end a loop.
  app.SetEndSignalPipe(-1);
  ::close(fds[0]);
  ::close(fds[1]);
  ReopenGuiQueue();
  app.SetMainWindow(nullptr);
}

TEST(Application, RunServesThePortUntilQuitClosesTheMainWindow) {
  TApplication& app = *TApplication::Instance();
  const std::string portDir = TQtEnvironment::Home() + "/ports";
  fs::create_directory(portDir);
  // A port directory of its own keeps the test apart from ports of a running program, and makes
  // ORVANI.1 the first free name.
  app.PortOptions.Directory = portDir;
  app.SetBaseName("ORVANI");
  app.SetVersion("$VER: Orvani 0.7 (02.12.2026)");

  QWidget mainWindow;
  bool closeHandlerRan = false;
  // Notes that a close event arrived and returns false, so the window still handles it. This shows
  // that QUIT goes through the window's close handler and doesn't merely stop the loop.
  struct TCloseSpy : QObject {
    bool* ran;
    explicit TCloseSpy(bool* r) : ran(r) {}
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() == QEvent::Close)
        *ran = true;
      return false;
    }
  } spy(&closeHandlerRan);
  mainWindow.installEventFilter(&spy);
  app.SetMainWindow(&mainWindow);
  TFakeTarget target;
  SetARexxCmds(target);

  std::vector<TPortReply> replies;
  std::string error;
  std::thread client;
  // These checks run inside the loop, because the port has a name and the window is shown only
  // between the start and the end of Run.
  QTimer::singleShot(0, [&] {
    EXPECT_EQ(app.PortName(), "ORVANI.1");
    EXPECT_TRUE(mainWindow.isVisible());
    // The client needs a thread of its own: it waits for replies that the GUI loop has to produce,
    // and would block that loop if it ran here.
    client = std::thread([&] {
      try {
        for (const char* line : {"TOFRONT", "URL http://a.example/", "INFO VERSION", "QUIT"})
          replies.push_back(SendPortCommand("ORVANI.1", line, 10000, portDir));
      } catch (const TPortError& e) {
        error = e.what();
        // The quit is queued to the GUI thread, so a failing client ends Run at once and the test
        // needn't wait for the bound.
        QMetaObject::invokeMethod(
            qApp, [] { QCoreApplication::quit(); }, Qt::QueuedConnection);
      }
    });
  });
  QTimer::singleShot(20000, [] { QCoreApplication::quit(); }); // bound, never reached normally
  app.Run();
  // replies and error have no lock. They may be read only after the join.
  client.join();

  EXPECT_EQ(error, "");
  // One reply for each command, in the order sent, so index 2 is INFO VERSION and index 3 is QUIT.
  // QUIT too must be answered before the port goes away.
  ASSERT_EQ(replies.size(), 4u);
  EXPECT_EQ(replies[0].Rc, 0);
  EXPECT_EQ(replies[2].Result, "$VER: Orvani 0.7 (02.12.2026)");
  EXPECT_EQ(replies[3].Rc, 0);
  EXPECT_EQ(target.fronts, 1);
  EXPECT_EQ(target.urls, std::vector<std::string>{"http://a.example/"});
  EXPECT_TRUE(closeHandlerRan);
  EXPECT_FALSE(mainWindow.isVisible());
  // Ending the loop withdraws the port completely: the name is empty and its file is gone from the
  // directory.
  EXPECT_EQ(app.PortName(), "");
  EXPECT_FALSE(fs::exists(portDir + "/ORVANI.1"));
  // Qt gets only the number 0.7, whereas INFO VERSION above answers with the full version string.
  EXPECT_EQ(QCoreApplication::applicationVersion(), "0.7");

  // The loop has ended: a late worker is not held up.
  bool ran = false;
  // Starts as true, so the check below can pass only if Synchronize really returned false. The
  // join shows that it returned and didn't wait for a loop that no longer runs.
  bool delivered = true;
  std::thread late([&] { delivered = Synchronize([&] { ran = true; }); });
  late.join();
  EXPECT_FALSE(delivered);
  EXPECT_FALSE(ran);

  ReopenGuiQueue();
  // The commands refer to target, a local of this test, so they are removed before it is
  // destroyed.
  ApplicationARexxHost().ClearCommands();
  app.SetMainWindow(nullptr);
  app.SetBaseName("");
}

TEST(Application, FailureInAHandlerIsWrittenOutAndTheLoopGoesOn) {
  struct TFailing : QWidget {
    bool event(QEvent* e) override {
      // Only the posted user event throws. Everything else takes the normal path, so the widget
      // stays usable.
      if (e->type() == QEvent::User)
        throw std::runtime_error("Handler failed");
      return QWidget::event(e);
    }
  } widget;
  testing::internal::CaptureStdout();
  // The event is posted before the timer is set. after can become true only if the loop catches
  // the exception and carries on.
  QCoreApplication::postEvent(&widget, new QEvent(QEvent::User));
  bool after = false;
  QTimer::singleShot(0, [&] { after = true; });
  EXPECT_TRUE(RunLoopUntil([&] { return after; }));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Handler failed\n");
}

// The number is the part between the program's name and the date. Digits in the parentheses don't
// count: without a number before them the result is empty.
TEST(Application, VersionNumberOfTheVersionString) {
  EXPECT_EQ(VersionNumberOf("$VER: Orvani 0.7 (02.12.2026)"), "0.7");
  EXPECT_EQ(VersionNumberOf("$VER: Orvani 12.3"), "12.3");
  EXPECT_EQ(VersionNumberOf("$VER: Orvani (02.12.2026)"), "");
  EXPECT_EQ(VersionNumberOf(""), "");
}

// ---- Window identifiers -------------------------------------------------------------------------

class WindowIdTest : public ::testing::Test {
protected:
  void SetUp() override {
    // Each test starts without a stored file, so places saved by an earlier test can't influence
    // it.
    path_ = TQtEnvironment::Home() + "/windows.geometry";
    fs::remove(path_);
    SetWindowGeometryFile(path_);
  }
  // A file that doesn't exist reads as an empty string, the same as an empty file.
  std::string ReadFile() const {
    std::ifstream in(path_);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  std::string path_;
};

// " 1 2" for a point; the stored frame widths (" l t r b"), "" when there is no frame.
std::string Numbers(const QPoint& p) {
  return std::to_string(p.x()) + " " + std::to_string(p.y());
}
std::string Frame(const QWidget& w) {
  // The widths are the gaps between the outer and the inner rectangle. With the outer corner at
  // 40,50 and the inner one at 41,70 the text starts with " 1 20". Without a frame the stored line
  // simply ends after the size.
  const QRect o = w.frameGeometry();
  const QRect i = w.geometry();
  if (o == i) {
    return "";
  }
  return " " + std::to_string(i.left() - o.left()) + " " + std::to_string(i.top() - o.top()) + " " +
         std::to_string(o.right() - i.right()) + " " + std::to_string(o.bottom() - i.bottom());
}

TEST_F(WindowIdTest, GeometryIsSavedOnCloseAndRestoredByIdentifier) {
  std::string frame;
  QPoint own;
  {
    QWidget window;
    SetWindowId(&window, "TEST");
    EXPECT_EQ(WindowId(&window), "TEST");
    window.show();
    // move() places the frame, while the file stores the corner of the inner area. That is why own
    // is read back from geometry() and not assumed to be 40,50.
    window.move(40, 50);
    window.resize(320, 210);
    // The window's own area and the frame around it (the platform's frame is its own).
    frame = Frame(window);
    own = window.geometry().topLeft();
    window.close();
    // The file is complete as soon as close() returns. On a platform without frames the line is
    // "TEST 40 50 320 210".
    EXPECT_EQ(ReadFile(), "TEST " + Numbers(own) + " 320 210" + frame + "\n");
  }
  // A later run: the file is read afresh.
  SetWindowGeometryFile(path_);
  QWidget again;
  SetWindowId(&again, "TEST");
  again.show();
  EXPECT_EQ(again.size(), QSize(320, 210));
  // pos() includes the frame, so this also checks that the stored inner corner is turned back into
  // the right frame position.
  EXPECT_EQ(again.pos(), QPoint(40, 50));

  QWidget other;
  SetWindowId(&other, "OTHR");
  other.resize(150, 100);
  other.show();
  EXPECT_EQ(other.size(), QSize(150, 100)); // nothing stored for it
  again.close();
  other.close();
  // OTHR stands first although it was closed last, and the entry for TEST is written back
  // unchanged beside it.
  EXPECT_EQ(ReadFile(), "OTHR " + Numbers(other.geometry().topLeft()) + " 150 100" + Frame(other) +
                            "\nTEST " + Numbers(own) + " 320 210" + frame + "\n");
}

TEST_F(WindowIdTest, PositionOffEveryScreenKeepsOnlyTheSize) {
  // The place is far beyond any screen, and the line has no frame widths, a form the reader must
  // accept too.
  std::ofstream(path_) << "AWAY 90000 90000 250 150\n";
  SetWindowGeometryFile(path_);
  QWidget window;
  SetWindowId(&window, "AWAY");
  window.show();
  EXPECT_EQ(window.size(), QSize(250, 150));
  EXPECT_LT(window.x(), 90000);
  window.hide();
}

TEST_F(WindowIdTest, StoredPlaceIsKeptUnlessTheWindowIsLargerThanItsScreen) {
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  struct TCase {
    int Left, Top, Width, Height;
    bool Kept; // else fitted wholly onto the screen
  };
  // The places are worked out from the real screen, so the cases hold for any screen size. In the
  // second one the window starts 150 pixels left of the last column and is 250 wide, so it reaches
  // 99 pixels past the edge.
  const TCase cases[] = {
      {area.x() + 40, area.y() + 50, 250, 150, true},
      // Hanging off the right edge with its title bar reachable: the user's place stays.
      {area.right() - 150, area.y() + 50, 250, 150, true},
      // Stored on a larger screen or at a smaller scale factor.
      {area.x() + 40, area.y() + 50, area.width() + 400, 150, false},
      {area.x() + 40, area.y() + 50, 250, area.height() + 300, false},
  };
  for (const TCase& c : cases) {
    // The four numbers at the end are the stored frame widths: left 1, top 20, right 1, bottom 5.
    // The stream is a temporary, so the file is closed and complete before it is read.
    std::ofstream(path_) << "PLCE " << c.Left << " " << c.Top << " " << c.Width << " " << c.Height
                         << " 1 20 1 5\n";
    SetWindowGeometryFile(path_);
    QWidget window;
    SetWindowId(&window, "PLCE");
    window.show();
    const QRect placed = window.geometry();
    if (c.Kept) {
      EXPECT_EQ(placed, QRect(c.Left, c.Top, c.Width, c.Height));
    } else {
      // The rectangle is widened by the same frame widths, so the window fits only if its title
      // bar and borders are on the screen as well.
      EXPECT_TRUE(area.contains(placed.adjusted(-1, -20, 1, 5)))
          << placed.x() << "," << placed.y() << " " << placed.width() << "x" << placed.height();
    }
    window.hide();
  }
}

TEST_F(WindowIdTest, InvalidIdentifierIsIgnored) {
  QWidget window;
  // The identifiers accepted in these tests have four letters, this one has seven. The window is
  // left without an identifier, and closing it writes no file.
  SetWindowId(&window, "TOOLONG");
  EXPECT_EQ(WindowId(&window), "");
  window.show();
  window.close();
  EXPECT_FALSE(fs::exists(path_));
}

// ---- Menus --------------------------------------------------------------------------------------

TEST(Menus, StripWithShortcutsTagsSeparatorsAndSubmenus) {
  QMenuBar strip;
  std::vector<std::pair<std::string, int>> selected;
  // Handlers receive the action that was chosen, so one function can serve every item and tell
  // them apart by text and tag.
  auto record = [&](QAction* sender) {
    selected.emplace_back(sender->text().toStdString(), MenuItemTag(sender));
  };
  std::vector<TMenuItemDef> translate;
  for (int tag = 0; tag < 3; ++tag)
    translate.push_back({"to " + std::to_string(tag), "", true, tag, record, {}});
  // Each item gives title, shortcut letter, enabled, tag, handler and submenu. A title of "-"
  // makes a separator, and a list of items in the last place makes a submenu.
  const std::vector<TMenuDef> menus = {
      {"File",
       {{"Downloads", "d", true, 0, record, {}},
        {"Translate Webpage", "", true, 0, nullptr, translate},
        {"-", "", true, 0, nullptr, {}},
        {"Quit", "q", false, 7, record, {}}}},
      {"Bookmarks", {{"Create Bookmark", "b", true, 0, record, {}}, {"-", "", true, 0, {}, {}}}},
  };
  const std::vector<QMenu*> made = BuildMenuStrip(&strip, menus);
  ASSERT_EQ(made.size(), 2u);
  ASSERT_EQ(strip.actions().size(), 2);
  EXPECT_EQ(strip.actions()[0]->text(), "File");
  EXPECT_EQ(strip.actions()[1]->text(), "Bookmarks");

  const QList<QAction*> file = made[0]->actions();
  ASSERT_EQ(file.size(), 4);
  EXPECT_EQ(file[0]->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_D));
  EXPECT_TRUE(file[0]->isEnabled());
  ASSERT_NE(file[1]->menu(), nullptr);
  EXPECT_EQ(file[1]->menu()->actions().size(), 3);
  EXPECT_TRUE(file[2]->isSeparator());
  EXPECT_EQ(file[3]->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
  EXPECT_FALSE(file[3]->isEnabled());
  EXPECT_EQ(MenuItemTag(file[3]), 7);
  EXPECT_EQ(made[1]->actions().size(), 2); // the first bookmark would be the third item

  file[0]->trigger();
  // Index 2 is the third entry, "to 2" with tag 2. The handler works the same way inside a
  // submenu.
  file[1]->menu()->actions()[2]->trigger();
  file[3]->trigger(); // disabled: nothing
  EXPECT_EQ(selected, (std::vector<std::pair<std::string, int>>{{"Downloads", 0}, {"to 2", 2}}));

  // Items added later, as bookmarks are, follow the same rules; titles are shown literally.
  QAction* added = AddMenuItem(made[1], {"Tom & Jerry", "", true, 3, record, {}});
  // Qt takes a single "&" as the mark of a shortcut letter, so it is doubled to appear as itself.
  EXPECT_EQ(added->text(), "Tom && Jerry");
  EXPECT_EQ(made[1]->actions().size(), 3);
}

TEST(Menus, ShortcutTexts) {
  // Exactly one letter or digit gives a shortcut, and its case doesn't matter. An empty text, two
  // letters, a sign or a space gives none.
  EXPECT_EQ(MenuShortcutText("d"), "Ctrl+D");
  EXPECT_EQ(MenuShortcutText("V"), "Ctrl+V");
  EXPECT_EQ(MenuShortcutText("1"), "Ctrl+1");
  for (const char* none : {"", "dd", "-", " "})
    EXPECT_EQ(MenuShortcutText(none), "") << none;
}

TEST(Menus, ContextMenuOnAComponent) {
  QWidget widget;
  QMenu* menu = BuildMenu({"Page", {{"Save Image", "", true, 0, nullptr, {}}}}, &widget);
  SetContextMenu(&widget, menu);
  EXPECT_EQ(widget.contextMenuPolicy(), Qt::CustomContextMenu);
  // The widget is the menu's parent and so deletes it. That is why the test doesn't.
  EXPECT_EQ(menu->parent(), &widget);
  EXPECT_EQ(menu->actions().size(), 1);
}

// ---- Labels and widths --------------------------------------------------------------------------

TEST(Labels, UnderscoreMarksTheShortcut) {
  // Only the first underscore becomes the mark, so "_a_b" keeps its second one. An underscore at
  // the end has no letter to mark and stays. In "_&x" the underscore gives "&" and the literal "&"
  // gives "&&", together "&&&x".
  const std::pair<const char*, const char*> cases[] = {
      {"_OK", "&OK"},  {"Save _As", "Save &As"}, {"_a_b", "&a_b"}, {"x_", "x_"},
      {"A&B", "A&&B"}, {"_&x", "&&&x"},          {"", ""},         {"No", "No"},
  };
  for (const auto& [in, out] : cases)
    EXPECT_EQ(ButtonLabel(in), QString(out)) << in;
  QPushButton ok(ButtonLabel("_OK"));
  EXPECT_EQ(ok.shortcut(), QKeySequence(Qt::ALT | Qt::Key_O));
}

TEST(Labels, FixedWidthOfAText) {
  QPushButton x(ButtonLabel("X"));
  QPushButton wide(ButtonLabel("Send Backspace"));
  SetFixedWidthOfText(&x, "X");
  SetFixedWidthOfText(&wide, "Send Backspace");
  // The expected width is the text plus the style's button margin and frame on both sides, taken
  // from the running style so that the check holds under any of them.
  const int margins = 2 * x.style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, &x) +
                      2 * x.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, &x);
  EXPECT_EQ(x.minimumWidth(), x.maximumWidth());
  EXPECT_EQ(x.width(), TextWidth(&x, "X") + margins);
  EXPECT_EQ(wide.width(), TextWidth(&wide, "Send Backspace") + margins);
  EXPECT_LT(x.width(), 80); // not the style's minimum button width
  // The label is "&Send", but the mark isn't drawn. The width must be that of "Send" alone.
  QPushButton marked(ButtonLabel("_Send"));
  SetFixedWidthOfText(&marked, ButtonLabel("_Send"));
  EXPECT_EQ(marked.width(), TextWidth(&marked, "Send") + margins);

  QLabel label("Zoom");
  label.setMargin(3);
  SetFixedWidthOfText(&label, "Zoom");
  // A label has no button margins. Only its own margin of 3 counts, once on each side.
  EXPECT_EQ(label.width(), TextWidth(&label, "Zoom") + 6);
}

TEST(Windows, BringToFrontShowsAndActivates) {
  QWidget back;
  QWidget front;
  back.show();
  front.show();
  front.activateWindow();
  back.hide();
  BringWindowToFront(&back);
  EXPECT_TRUE(back.isVisible());
  // Activation may arrive later through the event loop, so the test waits for it and doesn't check
  // at once.
  EXPECT_TRUE(RunLoopUntil([&] { return QApplication::activeWindow() == &back; }));
  back.showMinimized();
  BringWindowToFront(&back);
  EXPECT_FALSE(back.isMinimized());
}

TEST(Windows, CenteredOverTheActiveWindowAndKeptOnTheScreen) {
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  QWidget work;
  work.setGeometry(screen.left() + 100, screen.top() + 80, 300, 200);
  work.show();
  work.activateWindow();
  ASSERT_TRUE(RunLoopUntil([&] { return QApplication::activeWindow() == &work; }));
  // The window flag makes the popup a top-level window whose position is in screen coordinates.
  QWidget popup(nullptr, Qt::Window);
  popup.resize(100, 50);
  CenterOverActiveWindow(&popup);
  EXPECT_EQ(popup.frameGeometry().center(), work.frameGeometry().center());

  // Over a window at the screen's corner the popup stays wholly on the screen.
  work.move(screen.topLeft());
  QWidget wide(nullptr, Qt::Window);
  // Being 200 wider than the window below it, the centred popup would begin about 100 pixels left
  // of the screen. It must be moved back to the edge.
  wide.resize(work.frameGeometry().width() + 200, 60);
  CenterOverActiveWindow(&wide);
  EXPECT_EQ(wide.frameGeometry().left(), screen.left());

  // Without an active window: the middle of the screen.
  work.hide();
  // The fallback to the middle of the screen applies only once no window is active, so the test
  // waits for that state first.
  ASSERT_TRUE(RunLoopUntil([] { return QApplication::activeWindow() == nullptr; }));
  CenterOverActiveWindow(&popup);
  EXPECT_EQ(popup.frameGeometry().center(), screen.center());
}

TEST(Labels, HelpNodes) {
  QWidget widget;
  EXPECT_EQ(HelpNode(&widget), "");
  SetHelpNode(&widget, "UrlEdit");
  EXPECT_EQ(HelpNode(&widget), "UrlEdit");
}

// ---- Busy state and window sleep ---------------------------------------------------------------

int ClickCount(QPushButton& button) {
  int clicks = 0;
  // The connection refers to the local counter, so it is cut before the function returns. The
  // button may be clicked again later.
  auto connection = QObject::connect(&button, &QPushButton::clicked, [&] { ++clicks; });
  const QPointF centre(button.width() / 2.0, button.height() / 2.0);
  QMouseEvent press(QEvent::MouseButtonPress, centre, button.mapToGlobal(centre), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
  QMouseEvent release(QEvent::MouseButtonRelease, centre, button.mapToGlobal(centre),
                      Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  // Real mouse events go through the application's event delivery, where input can be stopped.
  // Calling click() on the button would go round that and count even while busy.
  QApplication::sendEvent(&button, &press);
  QApplication::sendEvent(&button, &release);
  QObject::disconnect(connection);
  return clicks;
}

TEST(Busy, ApplicationBusyShowsTheBusyPointerAndTakesNoInput) {
  TApplication& app = *TApplication::Instance();
  QWidget window;
  QPushButton button("B", &window);
  window.show();
  // One click must count before the busy state is set. Otherwise the zeros below would prove
  // nothing.
  ASSERT_EQ(ClickCount(button), 1);
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);

  // Busy calls are counted: two calls on need two calls off. After the first call off the pointer
  // and the block on input remain, and they end with the second.
  app.SetBusy(true);
  app.SetBusy(true);
  EXPECT_TRUE(app.Busy());
  ASSERT_NE(QApplication::overrideCursor(), nullptr);
  EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
  EXPECT_EQ(ClickCount(button), 0);
  app.SetBusy(false);
  EXPECT_TRUE(app.Busy());
  EXPECT_EQ(ClickCount(button), 0);
  app.SetBusy(false);
  EXPECT_FALSE(app.Busy());
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  EXPECT_EQ(ClickCount(button), 1);
  app.SetBusy(false); // one too many changes nothing
  EXPECT_FALSE(app.Busy());
}

TEST(Busy, SleepingWindowTakesNoInputWhileOthersDo) {
  QWidget sleeper;
  QPushButton sleeping("S", &sleeper);
  QWidget waiting; // the waiting window in front of it
  QPushButton abort("A", &waiting);
  sleeper.show();
  waiting.show();
  // A pointer of its own is set first, to show that waking restores it and doesn't fall back to
  // the default one.
  sleeper.setCursor(Qt::CrossCursor);

  SetWindowSleep(&sleeping, true); // any component names its window
  EXPECT_TRUE(WindowAsleep(&sleeper));
  EXPECT_EQ(sleeper.cursor().shape(), Qt::WaitCursor);
  EXPECT_EQ(ClickCount(sleeping), 0);
  EXPECT_EQ(ClickCount(abort), 1);
  QKeyEvent shortcut(QEvent::ShortcutOverride, Qt::Key_Q, Qt::ControlModifier, "q");
  // Qt events start out accepted. Clearing the flag makes the check below show that the sleeping
  // window claimed the event itself.
  shortcut.ignore();
  QApplication::sendEvent(&sleeping, &shortcut);
  EXPECT_TRUE(shortcut.isAccepted()); // claimed, so no menu shortcut fires

  SetWindowSleep(&sleeper, false);
  EXPECT_FALSE(WindowAsleep(&sleeper));
  EXPECT_EQ(sleeper.cursor().shape(), Qt::CrossCursor);
  EXPECT_EQ(ClickCount(sleeping), 1);
  SetWindowSleep(&sleeper, false); // not asleep: nothing
  EXPECT_FALSE(WindowAsleep(&sleeper));

  // The program itself may still close a sleeping window (the failed session ends the program).
  SetWindowSleep(&sleeper, true);
  // Sleep holds back the user's input but not a close() from the program.
  sleeper.close();
  EXPECT_FALSE(sleeper.isVisible());
  SetWindowSleep(&sleeper, false);
}

// ---- Timers -------------------------------------------------------------------------------------

TEST(Timers, TicksInTheGuiThreadUntilDisabled) {
  TTimer timer(5);
  EXPECT_FALSE(timer.Enabled());
  EXPECT_EQ(timer.Interval(), 5u);
  int ticks = 0;
  std::thread::id tickThread;
  timer.OnTimer = [&](TTimer& sender) {
    tickThread = std::this_thread::get_id();
    // The timer is switched off from inside its own handler. The count of exactly 3 below shows
    // that no further tick comes after that.
    if (++ticks == 3)
      sender.SetEnabled(false);
  };
  timer.SetEnabled(true);
  EXPECT_TRUE(timer.Enabled());
  EXPECT_TRUE(RunLoopUntil([&] { return !timer.Enabled(); }));
  EXPECT_EQ(ticks, 3);
  EXPECT_EQ(tickThread, std::this_thread::get_id());
  timer.SetInterval(500);
  EXPECT_EQ(timer.Interval(), 500u);
}

// ---- Toolkit settings ---------------------------------------------------------------------------

TEST(ToolkitSettings, SavedReadAndApplied) {
  const std::string path = TQtEnvironment::Home() + "/toolkit.settings";
  SaveToolkitSettings(path, {"Fusion", ""});
  const TToolkitSettings back = LoadToolkitSettings(path);
  EXPECT_EQ(back.Style, "Fusion");
  EXPECT_EQ(back.Font, "");
  ApplyToolkitSettings(back);
  EXPECT_EQ(QApplication::style()->name().toLower(), "fusion");
  // An unknown style and an unreadable font are ignored, so a damaged settings file can't leave
  // the program without a style.
  ApplyToolkitSettings({"NoSuchStyle", "not a font"}); // changes nothing
  EXPECT_EQ(QApplication::style()->name().toLower(), "fusion");
  // A file that doesn't exist gives empty settings, not an error.
  EXPECT_EQ(LoadToolkitSettings(path + ".missing").Style, "");
}

// Opens the toolkit settings window and presses "Save" after choosing the Fusion style; false
// when the window did not appear as expected.
bool SaveFusionInTheSettingsWindow() {
  bool found = false;
  // The window is modal, and OpenToolkitSettings returns only when it is closed. This timer is
  // therefore set beforehand and does its work inside the window's own loop.
  QTimer::singleShot(0, [&] {
    QWidget* dialog = QApplication::activeModalWidget();
    if (dialog == nullptr)
      return;
    auto* style = dialog->findChild<QComboBox*>("StyleChoice");
    auto* save = dialog->findChild<QPushButton*>("SaveButton");
    if (style == nullptr || save == nullptr)
      return;
    found = true;
    style->setCurrentText("Fusion");
    save->click();
  });
  // If the first timer gave up, nobody would press a button. This one closes the window after 20
  // seconds so that the call returns, and found stays false.
  QTimer::singleShot(20000, [] {
    if (QWidget* dialog = QApplication::activeModalWidget())
      dialog->close();
  });
  TApplication::Instance()->OpenToolkitSettings(nullptr);
  return found;
}

TEST(ToolkitSettings, WindowSavesTheChoice) {
  ASSERT_EQ(ToolkitSettingsPath(), TQtEnvironment::Home() + "/toolkit.settings");
  fs::remove_all(ToolkitSettingsPath());
  test::TScriptedRequesters requesters;
  ASSERT_TRUE(SaveFusionInTheSettingsWindow());
  EXPECT_EQ(LoadToolkitSettings(ToolkitSettingsPath()).Style, "Fusion");
  // The helper chose only a style, yet a font is stored as well, so the window saves both of its
  // settings.
  EXPECT_FALSE(LoadToolkitSettings(ToolkitSettingsPath()).Font.empty());
  // The scripted requesters record each message the program asks for. None may appear after a
  // successful save.
  EXPECT_TRUE(requesters.Asked().empty());
}

TEST(ToolkitSettings, FileThatCannotBeWrittenIsReported) {
  fs::remove_all(ToolkitSettingsPath());
  // A directory stands where the file belongs, and a file can't be renamed over a directory.
  // Writing therefore fails whatever rights the user has.
  fs::create_directory(ToolkitSettingsPath()); // nothing can replace it
  test::TScriptedRequesters requesters;
  ASSERT_TRUE(SaveFusionInTheSettingsWindow());
  ASSERT_EQ(requesters.Asked().size(), 1u);
  EXPECT_EQ(requesters.Asked()[0].Title, "Message");
  EXPECT_EQ(requesters.Asked()[0].Buttons, std::vector<std::string>{"_OK"});
  // rfind with position 0 tests for a beginning. What follows the colon is the reason for the
  // failure, which the test leaves open.
  EXPECT_EQ(requesters.Asked()[0].Text.rfind(
                "Toolkit settings not saved: Cannot write " + ToolkitSettingsPath() + ": ", 0),
            0u)
      << requesters.Asked()[0].Text;
  // No temporary file is left beside it.
  const fs::path drawer = fs::path(ToolkitSettingsPath()).parent_path();
  for (const auto& entry : fs::directory_iterator(drawer)) {
    // A leftover would be named after the settings file with a dot and more behind it. The
    // directory itself has no such dot and doesn't match.
    EXPECT_NE(entry.path().filename().string().rfind("toolkit.settings.", 0), 0u) << entry.path();
  }
  // The directory is removed again, so that settings can be written under this path afterwards.
  fs::remove_all(ToolkitSettingsPath());
}

} // namespace
} // namespace orvani
