// What the main window tests share: one Qt application and application object for the test
// program under the offscreen platform, a program drawer of its own, and a fixture that gives each
// test fresh settings, a server double, scripted requesters and a shown main window.
#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QWindow>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/session.h"
#include "browser/mainwinunit_qt.h"
#include "history/historysaveunit.h"
#include "platform/os/drawers.h"
#include "platform/os/guiqueue.h"
#include "platform/qt/application_qt.h"
#include "platform/qt/clipboard_qt.h"
#include "settings/prefsunit.h"
#include "support/scopedenv.h"
#include "support/scratchdir.h"
#include "support/scripted_requesters.h"
#include "support/wrpserverdouble.h"

namespace orvani::test {

// One Qt application for the whole test program, with the program drawer, "T:" and the
// window geometry in a scratch directory.
class TMainWindowEnvironment : public ::testing::Environment {
public:
  void SetUp() override {
    scratch_ = std::make_unique<TScratchDir>();
    home_ = std::make_unique<TScopedEnv>("ORVANI_HOME", scratch_->Path() + "/home");
    std::filesystem::create_directories(scratch_->Path() + "/tmp");
    tmp_ = std::make_unique<TScopedEnv>("TMPDIR", scratch_->Path() + "/tmp");
    std::filesystem::create_directories(scratch_->Path() + "/run");
    std::filesystem::permissions(scratch_->Path() + "/run", std::filesystem::perms::owner_all);
    runtime_ = std::make_unique<TScopedEnv>("XDG_RUNTIME_DIR", scratch_->Path() + "/run");
    static int argc = 1;
    static char name[] = "mainwin_qt_test";
    static char* argv[] = {name, nullptr};
    qtApp_ = std::make_unique<TQtApplication>(argc, argv);
    app_ = std::make_unique<TApplication>();
    InstallDesktopClipboard();
  }
  void TearDown() override {
    RemoveDesktopClipboard();
    app_.reset();
    qtApp_.reset();
    RemoveTempDrawer();
    runtime_.reset();
    tmp_.reset();
    home_.reset();
    scratch_.reset();
  }
  static std::string Home() { return std::string(std::getenv("ORVANI_HOME")); }

private:
  std::unique_ptr<TScratchDir> scratch_;
  std::unique_ptr<TScopedEnv> home_;
  std::unique_ptr<TScopedEnv> tmp_;
  std::unique_ptr<TScopedEnv> runtime_;
  std::unique_ptr<TQtApplication> qtApp_;
  std::unique_ptr<TApplication> app_;
};

// Runs the event loop (and with it the GUI call queue) until done() holds or a generous bound
// has passed; returns done().
inline bool PumpUntil(const std::function<bool()>& done,
                      std::chrono::milliseconds bound = std::chrono::seconds(20)) {
  QElapsedTimer timer;
  timer.start();
  while (!done()) {
    if (timer.elapsed() > bound.count()) {
      return false;
    }
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    CheckSynchronize(5);
  }
  return true;
}

// Waits until a shown window is on the screen and laid out.
inline bool WaitExposed(QWidget& window) {
  return PumpUntil(
      [&window] { return window.windowHandle() != nullptr && window.windowHandle()->isExposed(); });
}

// Each test: settings read from a fresh file, the session pointed at a server double, requesters
// answered by script, and a main window shown on the offscreen screen.
class TMainWindowTest : public ::testing::Test {
protected:
  void SetUp() override {
    const std::string home = TMainWindowEnvironment::Home();
    std::filesystem::create_directories(home);
    settingsFile_ = home + "/Orvani.ini";
    std::filesystem::remove(settingsFile_);
    std::filesystem::remove_all(home + "/History");
    SetHistoryBaseDir(home + "/History");
    ResetSessionVariables();
    OrvaniVer = " Orvani 0.7";
    ShortVer = OrvaniVer;
    OwnServer = true;
    OrvaniBaseURL = server.BaseUrl();
    ReopenGuiQueue();
    CreatePrefs(settingsFile_);
    ChangeSettings();
  }

  void TearDown() override {
    window.reset();
    DestroyPrefs();
    ResetSessionVariables();
  }

  // Settings a test wants before the window is built.
  virtual void ChangeSettings() {}

  // Builds the window and shows it; waits until it is on the screen and laid out.
  void OpenWindow() {
    window = std::make_unique<TMainWindow>();
    window->show();
    ASSERT_TRUE(WaitExposed(*window));
  }

  // Waits until the window has left its loading state.
  bool WaitIdle() {
    return PumpUntil([this] { return !window->RequestInProgress(); });
  }

  // Loads url as if typed into the URL field and waits for the result.
  void LoadTyped(const std::string& url) {
    window->UrlField->setText(QString::fromStdString(url));
    window->UrlAck();
    ASSERT_TRUE(WaitIdle());
  }

  // The page form requests the double has received, in order.
  std::vector<TRecordedRequest> FormPosts() const {
    std::vector<TRecordedRequest> posts;
    for (const TRecordedRequest& request : server.Requests()) {
      if (request.Method == "POST") {
        posts.push_back(request);
      }
    }
    return posts;
  }
  // The value of field name in a form request, "" when it has none.
  static std::string Field(const TRecordedRequest& request, const std::string& name) {
    for (const auto& [fieldName, value] : FormFieldsOf(request)) {
      if (fieldName == name) {
        return value;
      }
    }
    return "";
  }

  TWrpServerDouble server;
  TScriptedRequesters requesters;
  std::unique_ptr<TMainWindow> window;
  std::string settingsFile_;
};

} // namespace orvani::test
