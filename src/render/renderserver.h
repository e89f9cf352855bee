// The HTTP side of orvani-render: every request form of the client, answered from the client's
// own tab. Requests of different clients run in parallel; those of one client one after another.
#pragma once

#include <memory>
#include <string>
#include <thread>

#include "render/renderoptions.h"

namespace orvani::render {

class TRenderServer {
public:
  // Starts Chromium and binds the listening socket. Raises std::runtime_error with a clear text
  // when either fails.
  explicit TRenderServer(const TRenderOptions& options);
  ~TRenderServer();
  TRenderServer(const TRenderServer&) = delete;
  TRenderServer& operator=(const TRenderServer&) = delete;

  int Port() const;
  // "http://127.0.0.1:<port>"
  std::string BaseUrl() const;

  // The node interface, "http://<address>:<port>", when the server is a node; else "".
  std::string NodeBaseUrl() const;

  // Serves on a thread of its own until Stop.
  void Start();
  void Stop();

  // The browser's process id (for tests that end it), and how often it was started.
  int BrowserPid();
  int BrowserStarts() const;
  size_t TabCount() const;

  struct Impl;

private:
  std::unique_ptr<Impl> impl_;
  std::thread thread_;
};

} // namespace orvani::render
