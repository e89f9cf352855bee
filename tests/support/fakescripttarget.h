// A stand-in for the main window behind the scripting commands: it records what the commands
// asked of it, and a URL it is given starts a "load" (Busy) until the test clears it.
#pragma once

#include <string>
#include <vector>

#include "integrations/scriptport.h"

namespace orvani::test {

class TFakeWindow : public TScriptTarget {
public:
  bool Busy = false;
  std::vector<std::string> Entered;
  std::string NextUrlToLoad;
  int FrontCount = 0;

  bool Server = true;

  bool RequestInProgress() const override { return Busy; }
  bool ServerKnown() const override { return Server; }
  bool UrlQueued() const override { return !NextUrlToLoad.empty(); }
  void EnterUrl(const std::string& url) override {
    Entered.push_back(url);
    Busy = true; // the window starts loading the entry
  }
  void QueueUrl(const std::string& url) override { NextUrlToLoad = url; }
  void BringToFront() override { ++FrontCount; }
};

} // namespace orvani::test
