// The command line of orvani-render: where it listens, which tokens it accepts, where Chromium
// is, and the limits of one request.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "render/downloadlist.h"
#include "render/nodeoptions.h"

namespace orvani::render {

struct TRenderOptions {
  std::string Address = "127.0.0.1";
  int Port = 8080;                 // 0: a free port, printed when listening
  std::vector<std::string> Tokens; // "Bearer" values accepted; empty: none asked
  std::string ChromiumPath = "/usr/bin/chromium";
  int LoadTimeoutMs = 15000; // a page that has not loaded by then is shown as far as it rendered
  int IdleTabSeconds = 900;  // a client's tab unused this long is closed
  int MaxTabs = 16;          // at most this many clients at once
  int MaxWidth = 8192;       // caps of the picture size asked for
  int MaxHeight = 32768;
  int MaxDownloadMiB = 2048;   // a download of a page is cut at this size
  int DownloadSeconds = 600;   // and one that has not completed by then
  int MaxTabMemoryMiB = 1024;  // a page whose renderer holds more is ended; 0: no cap
  int PictureMemoryMiB = 2048; // the pixels of all pictures being made at once
  int PictureWaitMs = 10000;   // a picture waits this long for its share, then is answered busy
  std::string StartPage;       // a local HTML file served at /start/ (the start page); "": none
  TNodeOptions Node;           // as a node of a distributor pool
  bool ShowHelp = false;
  bool ShowVersion = false;
};

// The options of argv, or an error text naming the bad argument. Listening on a name that
// resolves to an address other than a loopback one without a token is refused.
struct TParsedOptions {
  std::optional<TRenderOptions> Options;
  std::string Error;
};
TParsedOptions ParseRenderOptions(const std::vector<std::string>& arguments);

// What `orvani-render --help` prints.
std::string RenderHelpText();

// "orvani-render 0.7"
std::string RenderVersionText();

// The bounds of page downloads that the options set.
TDownloadLimits DownloadLimitsOf(const TRenderOptions& options);

} // namespace orvani::render
