// One Qt application for a window test program, with a program drawer of its own (window
// geometry, settings), made before the first test and removed after the last. Include it in one
// *_qt_test.cpp and it registers itself.
#pragma once

#include <QApplication>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <unistd.h>

#include "support/qtrunloop.h"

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

} // namespace orvani::test
