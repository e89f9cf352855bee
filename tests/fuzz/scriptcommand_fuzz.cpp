// Fuzzes the interpretation of scripting-port command lines: argument templates and the command
// table, against a window that only counts what it is asked to do.
#include "integrations/scriptport.h"
#include "platform/os/arexxhost.h"
#include "platform/os/ports.h"
#include "platform/os/rexxargs.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

// Entering a URL sets busy, which RequestInProgress then reports, so a command that asks after
// entering sees a load running, as with a real window.
class TCountingWindow : public orvani::TScriptTarget {
public:
  bool RequestInProgress() const override { return busy; }
  bool ServerKnown() const override { return true; }
  bool UrlQueued() const override { return false; }
  void EnterUrl(const std::string& url) override {
    entered += url.size();
    busy = true;
  }
  void QueueUrl(const std::string& url) override { queued = url.size(); }
  void BringToFront() override { ++fronts; }
  bool busy = false;
  size_t entered = 0;
  size_t queued = 0;
  int fronts = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string line(reinterpret_cast<const char*>(data), size);
  // Declared before the host, so it is destroyed after the host whose commands were built from it.
  TCountingWindow window;
  orvani::TARexxHost host;
  host.SetCommands(orvani::OrvaniRexx(window));
  const orvani::TPortReply reply = host.Execute(line);
  orvani::TPortReply back;
  // A reply must survive being written as a line and read back, compared by its return code.
  if (!orvani::ParseReplyLine(orvani::FormatReplyLine(reply), back) || back.Rc != reply.Rc)
    __builtin_trap();
  // Results are ignored because a line that does not fit a template is no failure; the loop looks
  // for faults alone.
  for (const char* tmpl : {"URL/A", "FILE/A,FORCE/S,NAME/K,REST/F", "A=B/A/K,C/S"}) {
    orvani::TRexxArgs args;
    std::string error;
    orvani::ParseRexxArgs(tmpl, line, args, error);
  }
  return 0;
}
