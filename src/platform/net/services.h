// The services configuration: every outside host, key and token the program talks to, with
// compiled-in defaults that a small NAME=VALUE file can override, so that a private installation
// or a test can aim each service elsewhere.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace orvani {

struct TServices {
  // The distributor: two forms of one base URL (no trailing "/"), chosen by whether secure
  // connections are used, and the access token sent as its "Bearer" header. The token is a
  // secret: it is never written to standard output or a log.
  std::string DistributorHttpsUrl = "https://wrp-distributor.orvani.net";
  std::string DistributorHttpUrl = "http://wrp-distributor.orvani.net";
  std::string DistributorToken = DefaultDistributorToken(); // 512 letters and digits

  // itch.io: the marketplace's main host (scheme and host), the host of its JSON interface, the
  // domain text that marks a creator's page, and the API key.
  std::string ItchMainHost = "https://itch.io";
  std::string ItchApiHost = "https://itch.io";
  std::string ItchDomain = "itch.io";
  std::string ItchApiKey = "Q7wTn2Lk9PzR4vXc8HbY3mJd6FsG1aNe5KuV0oWi";

  // The maker's web host: update file, QR code pictures and the itch.io download proxy.
  std::string MakerHost = "http://www.orvani.net";
  // The web translator (scheme and host).
  std::string TranslatorHost = "https://translate.google.com";
  // Hosts of the built-in search engines: host names only, as their search URLs are
  // "https://" + host + a fixed path and query.
  std::string GoogleSearchHost = "www.google.com";
  std::string AminetHost = "aminet.net";
  std::string DuckDuckGoHost = "duckduckgo.com";
  std::string WikipediaHost = "en.wikipedia.org";
  // Host texts that mark video and map pages, lower case: YouTube's host up to and including the
  // dot before its top-level domain (every national domain matches), its short-link host followed
  // by "/", Google's host without dot and top-level domain, OpenStreetMap's full host.
  std::string YouTubeHostText = "www.youtube.";
  std::string YouTubeShortHostText = "youtu.be/";
  std::string GoogleHostText = "www.google";
  std::string OpenStreetMapHostText = "www.openstreetmap.org";
  // An ordinary public page that Stop sends the server to when a fetch does not end.
  std::string StopRescueUrl = "http://www.google.com";

  // A PEM file of extra trusted CA certificates, used beside the system's store; empty = none.
  std::string ExtraCaFile;
  // An external picture viewer command (started with the file name); empty = the built-in viewer.
  std::string ViewerCommand;

  // Host names resolved to a fixed address instead of asking DNS, e.g. {"wrp.test", "127.0.0.1"}.
  // In the file: TestHosts=wrp.test=127.0.0.1,other.test=127.0.0.1
  std::vector<std::pair<std::string, std::string>> TestHosts;

  // The compiled-in configuration (the same as a default-constructed TServices).
  static TServices Defaults() { return TServices(); }
  static std::string DefaultDistributorToken();
};

// Where the services file is looked for: $ORVANI_SERVICES when set, else
// ProgramDrawer()/services.conf.
std::string ServicesPath();

// Reads a services file over the defaults. Lines are NAME=VALUE (names as the field names above,
// compared without regard to case; blanks around name and value are dropped); empty lines and
// lines starting with "#" are ignored. A missing file gives the defaults. An unknown name or a line
// without "=" is reported as a line on standard output (naming the file and line, never a value)
// and skipped.
TServices LoadServices(const std::string& path);

// The process-wide configuration, read from ServicesPath() on first use. Returned as a copy so
// that a caller never holds a reference into something that SetServices may replace.
TServices Services();

// Replaces the process-wide configuration (start-up and tests).
void SetServices(const TServices& services);
// Forgets the process-wide configuration; the next Services() reads ServicesPath() again.
void ReloadServices();

// True when url holds text, compared without regard to (ASCII) case: how a page's address is
// looked at for the host texts above.
bool UrlHolds(const std::string& url, const std::string& text);

} // namespace orvani
