// One Qt application for a window test program, with a program drawer of its own (window
// geometry, settings), made before the first test and removed after the last. Include it in one
// *_qt_test.cpp and it registers itself.
#pragma once

#include <QApplication>
#include <QEventLoop>
#include <QTimer>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <unistd.h>

namespace orvani::test {

class TQtWindowTestEnv : public ::testing::Environment {
public:
  void SetUp() override {
    std::string pattern =
        std::filesystem::temp_directory_path().string() + "/orvani-wintest-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr)
      FAIL() << "no scratch drawer";
    home_ = pattern;
    ::setenv("ORVANI_HOME", home_.c_str(), 1);
    static int argc = 1;
    static char name[] = "window_qt_test";
    static char* argv[] = {name, nullptr};
    app_ = std::make_unique<QApplication>(argc, argv);
  }
  void TearDown() override {
    app_.reset();
    std::filesystem::remove_all(home_);
  }
  static const std::string& Home() { return home_; }

private:
  static inline std::string home_;
  std::unique_ptr<QApplication> app_;
};

inline const auto* const kQtWindowTestEnv =
    ::testing::AddGlobalTestEnvironment(new TQtWindowTestEnv);

// Runs the event loop until done() holds or a generous bound passes; returns done().
inline bool RunLoopUntil(const std::function<bool()>& done, int boundMs = 20000) {
  if (done())
    return true;
  QEventLoop loop;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
    if (done())
      loop.quit();
  });
  poll.start(5);
  QTimer::singleShot(boundMs, &loop, &QEventLoop::quit);
  loop.exec();
  return done();
}

} // namespace orvani::test
