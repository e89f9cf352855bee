/*
 * Turns the command line and one environment variable into TRenderOptions, or into an error text
 * with no options. The arguments are read in one pass, in which each branch stores its value and
 * reports through ok whether it was acceptable. The checks that need several options together,
 * those of the node and of the listening address, run after the pass, so the order of the
 * arguments does not matter to them. The help and version texts and the conversion to download
 * limits stand apart from the parsing.
 */
#include "render/renderoptions.h"

#include <cstdlib>
#include <fstream>

#include "platform/os/serveroptions.h"
#include "protocol/textutil.h"
#include "render/listenaddress.h"

namespace orvani::render {

namespace {

// The tokens of a file, one a line; false when it cannot be read or holds none.
bool ReadTokenFile(const std::string& path, std::vector<std::string>& tokens) {
  std::ifstream file(path);
  std::string line;
  // The list may already hold tokens from elsewhere, so success means that this file added to it.
  // An unreadable file yields no lines and fails the same way.
  const size_t before = tokens.size();
  while (std::getline(file, line)) {
    // Strips the carriage return of files with CRLF line ends, and trailing blanks, which would
    // otherwise become part of the token. Leading blanks stay.
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) {
      line.pop_back();
    }
    if (!line.empty()) {
      tokens.push_back(line);
    }
  }
  return tokens.size() > before;
}

} // namespace

TParsedOptions ParseRenderOptions(const std::vector<std::string>& arguments) {
  TRenderOptions options;
  // Taken first, so the server counts this one as token 1 and those of the command line after it.
  // An empty variable counts as unset.
  if (const char* token = std::getenv("ORVANI_RENDER_TOKEN"); token != nullptr && *token != 0) {
    options.Tokens.emplace_back(token);
  }
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string& arg = arguments[i];
    if (arg == "--help" || arg == "-h") {
      // Only noted here: the remaining arguments are still read and checked, and an error among
      // them is returned instead of the options.
      options.ShowHelp = true;
      continue;
    }
    if (arg == "--version") {
      options.ShowVersion = true;
      continue;
    }
    std::string name, value;
    if (!TakeNameAndValue(arguments, i, name, value)) {
      return {std::nullopt, "Missing value for " + name};
    }
    bool ok = true;
    // When an option is repeated, the last value wins, except for tokens: --token and --token-file
    // add to the list.
    if (name == "--listen") {
      options.Address = value;
      ok = !value.empty();
    } else if (name == "--port") {
      ok = ReadNumberOption(value, 0, 65535, options.Port);
    } else if (name == "--token") {
      ok = !value.empty();
      // An empty token is added too, but ok is then false and the whole set of options is dropped
      // below.
      options.Tokens.push_back(value);
    } else if (name == "--token-file") {
      ok = ReadTokenFile(value, options.Tokens);
    } else if (name == "--max-download") {
      // The upper bound fits an int, and turned into bytes by DownloadLimitsOf() it is 2^50, well
      // within int64_t.
      ok = ReadNumberOption(value, 1, 1 << 30, options.MaxDownloadMiB);
    } else if (name == "--download-time") {
      ok = ReadNumberOption(value, 1, 86400, options.DownloadSeconds);
    } else if (name == "--max-tab-memory") {
      // Unlike the download size, 0 is allowed here, as it switches the cap off.
      ok = ReadNumberOption(value, 0, 1 << 20, options.MaxTabMemoryMiB);
    } else if (name == "--picture-memory") {
      ok = ReadNumberOption(value, 1, 1 << 30, options.PictureMemoryMiB);
    } else if (name == "--picture-wait") {
      ok = ReadNumberOption(value, 0, 600000, options.PictureWaitMs);
    } else if (name == "--chromium") {
      options.ChromiumPath = value;
      ok = !value.empty();
    } else if (name == "--start-page") {
      options.StartPage = value;
      ok = !value.empty();
    } else if (name == "--load-timeout") {
      ok = ReadNumberOption(value, 100, 600000, options.LoadTimeoutMs);
    } else if (name == "--idle-tab") {
      ok = ReadNumberOption(value, 1, 86400 * 7, options.IdleTabSeconds);
    } else if (name == "--max-tabs") {
      // The server starts four more worker threads than this number, so raising the bound raises
      // the possible thread count too.
      ok = ReadNumberOption(value, 1, 1000, options.MaxTabs);
    } else if (!ParseNodeOption(name, value, options.Node, ok)) {
      // Reached only when ParseNodeOption() does not know the name either; a bad value of a node
      // option it does know comes back through ok.
      return {std::nullopt, "Unknown option " + name + " (see --help)"};
    }
    if (!ok) {
      return {std::nullopt, "Bad value for " + name + ": " + value};
    }
  }
  // Has to wait for the end of the loop, as --listen may follow the node options and Address is
  // final only here.
  if (std::string error = FinishNodeOptions(options.Node, options.Address); !error.empty()) {
    return {std::nullopt, error};
  }
  // A node takes only the session tokens its distributor hands out.
  const bool tokensNeeded = !options.Tokens.empty() || options.Node.Enabled();
  // Only the error is used here, so that a refused address is reported as a bad option. The
  // constructor of TRenderServer chooses again and listens on the address it gets then.
  if (TListenChoice listen = ChooseListenAddress(options.Address, tokensNeeded);
      !listen.Error.empty()) {
    return {std::nullopt, listen.Error};
  }
  return {options, ""};
}

std::string RenderVersionText() {
  // The server also shows this text to a plain GET on its page path.
  return "orvani-render 0.7";
}

std::string RenderHelpText() {
  // The defaults in brackets are plain text and must be changed together with the initialisers in
  // TRenderOptions. The node options are inserted between the two raw strings.
  return R"(orvani-render: the rendering server of Orvani. It loads web pages in headless Chromium,
paints them into pictures (PNG, GIF, JPEG or IFF ILBM) and answers Orvani's requests.

Usage: orvani-render [options]

  --listen ADDRESS     address or name to listen on (default 127.0.0.1). The name is resolved
                       first; without a token only loopback addresses are taken (127.0.0.0/8
                       and ::1), anything else needs a token
  --port N             port to listen on (default 8080; 0 picks a free port)
  --token TEXT         a client token, sent by Orvani in its "Bearer" header (WRPTOKEN);
                       may be given several times, each token gets its own tab. The command
                       line shows in ps: better give tokens by --token-file or by the
                       environment variable ORVANI_RENDER_TOKEN
  --token-file FILE    client tokens, one a line
  --max-download MIB   a download of a page is cut at this size and removed (2048); one
                       the page starts without a click is kept only up to 16 MiB until
                       Orvani asks for it
  --download-time S    a download not complete after this many seconds is cut (600)
  --max-tab-memory MIB a page whose renderer holds more memory is ended and the client
                       told (1024; 0: no cap)
  --picture-memory MIB the pixels (4 bytes each) of all pictures being made at once (2048); a
                       whole-page picture counts at the height cap; a larger picture is refused
  --picture-wait MS    how long a picture waits for its share before it is answered busy
                       (10000)
  --chromium PATH      the Chromium program (default /usr/bin/chromium)
  --start-page FILE    an HTML file served at http://ADDRESS:PORT/start/ (scripts/run.sh
                       gives share/startpage/index.html, the page Orvani opens with)
  --load-timeout MS    how long a page may load before what has rendered is shown (15000)
  --idle-tab SECONDS   a client's tab unused this long is closed (900)
  --max-tabs N         at most this many clients at once (16)
  --help, --version
)" + NodeHelpText() +
         R"(
When it is ready it prints one line "orvani-render listening on http://ADDRESS:PORT".
Run Orvani against it:

  build/src/orvani WRPSERVER=http://127.0.0.1:8080 https://www.aminet.net

Only http and https pages are loaded. Pictures are at most 8192 x 32768 pixels.
)";
}

TDownloadLimits DownloadLimitsOf(const TRenderOptions& options) {
  TDownloadLimits limits;
  // Widened before the shift: the default of 2048 MiB is 2147483648 bytes, one more than a 32-bit
  // int holds.
  limits.MaxBytes = int64_t{options.MaxDownloadMiB} << 20;
  // Keeps the bound for downloads nobody asked for from exceeding the general one: with
  // --max-download 8, the 16 MiB named in the help become 8 MiB.
  limits.UnaskedBytes = std::min(limits.UnaskedBytes, limits.MaxBytes);
  limits.MaxTime = std::chrono::seconds(options.DownloadSeconds);
  return limits;
}

} // namespace orvani::render
