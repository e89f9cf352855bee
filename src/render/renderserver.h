// The HTTP side of orvani-render: every request form of the client, answered from the client's
// own tab. Requests of different clients run in parallel; those of one client one after another.
#pragma once

#include <memory>
#include <string>

#include "render/renderoptions.h"

namespace orvani::render {

class TRenderServer {
public:
  // Starts Chromium and binds the listening socket (on the resolved address, loopback only
  // without tokens). Raises std::runtime_error with a clear text when either fails.
  explicit TRenderServer(const TRenderOptions& options);
  ~TRenderServer();
  TRenderServer(const TRenderServer&) = delete;
  TRenderServer& operator=(const TRenderServer&) = delete;

  int Port() const;
  // "http://127.0.0.1:<port>"
  std::string BaseUrl() const;

  // The node interface, "http://<address>:<port>", when the server is a node; else "".
  std::string NodeBaseUrl() const;

  // Serves (on threads of its own) until Stop.
  void Start();
  // Answers every request not yet answered with an error at once, ends the browser and returns
  // once the running requests have ended, within a few seconds.
  void Stop();

  // The browser's process id (for tests that end it), and how often it was started.
  int BrowserPid();
  int BrowserStarts() const;
  size_t TabCount() const;

  struct Impl;

private:
  std::unique_ptr<Impl> impl_;
  int listenFd_ = -1; // bound in the constructor, served from Start
};

} // namespace orvani::render
