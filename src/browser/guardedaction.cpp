/*
 * Runs a callable and prints any std::exception it throws; other thrown types propagate.
 */
#include "browser/guardedaction.h"

#include <exception>
#include <iostream>

namespace orvani {

void RunGuarded(const std::function<void()>& action) {
  try {
    action();
  } catch (const std::exception& error) {
    std::cout << error.what() << std::endl;
  }
}

} // namespace orvani
