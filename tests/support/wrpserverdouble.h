// A rendering-server double on 127.0.0.1: answers the page form POST and click GETs with WRP-style
// HTML, serves the page pictures in all four formats, answers position lookups and clipboard
// requests, and can misbehave on demand (error bodies, other statuses, stalls, broken or false
// pictures, a token check). It stands on TTestServer, which records every request.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "protocol/wrpwire.h"
#include "support/testpictures.h"
#include "support/testserver.h"

namespace orvani::test {

// The fields of a form body, decoded, in order.
std::vector<std::pair<std::string, std::string>> FormFieldsOf(const TRecordedRequest& request);

struct TWrpDoubleConfig {
  // "Bearer" value every request must carry; empty: no check. Otherwise 401 without it.
  std::string Token;

  // Page answers (form POST to "/" and clicks on "/map/...").
  std::string PageTitle = "Example Page";
  std::string PageUrl; // empty: the posted "url" field, for clicks the last page's URL
  std::string WrpVersion = "Web Rendering Proxy 4.6.3";
  std::string ServerVersion = "Orvani-Server 0.3";
  bool OfferDownload = false;
  std::string DownloadHref = std::string(wire::kDownloadPrefix) + "file.zip";
  std::string DownloadMime = "application/zip";
  int PageStatus = 200;
  std::string PageReason = "OK";
  std::optional<std::string> PageBody; // replaces the generated HTML (error messages)
  bool StallPages = false;             // hold page answers until ReleaseStalls
  // Each page answer is made this long after its request arrived (a slow server or link).
  std::chrono::milliseconds PageDelay{0};

  // Pictures ("/img/<n>.<ext>"), in the format the page request asked for ("t").
  int PictureWidth = 64;
  int PictureHeight = 48;
  int PictureStatus = 200;
  std::string PictureReason = "OK";
  std::optional<std::string> PictureBody; // replaces the picture bytes
  bool DropPicture = false; // announce the whole length, send half, close the connection
  // Answers of our own server's kind (ETags, 304, deltas): the double's picture GETs, from its
  // first, take these in turn before anything above.
  std::vector<TScriptedAnswer> PictureScript;

  // Position lookups ("/pos/..."): the answer, by default "https://link.example/<x>/<y>" and
  // the rectangle x,y,x+10,y+10.
  std::optional<std::string> PosAnswer;
  // Answers for single queries ("x,y"), before PosAnswer. A request is recorded before it is
  // answered, so answers chosen per query stay right while the configuration changes.
  std::map<std::string, std::string> PosAnswerFor;
  bool StallPositions = false; // hold lookups until ReleaseStalls

  // "/moved" answers every method with 302 to "/clip/".

  // Clipboard answers.
  std::string CopyAnswer = "\"selected\\ntext\"";
  std::string ClipAnswer = "\"server clipboard\"";
};

class TWrpServerDouble {
public:
  TWrpServerDouble();
  ~TWrpServerDouble();
  TWrpServerDouble(const TWrpServerDouble&) = delete;
  TWrpServerDouble& operator=(const TWrpServerDouble&) = delete;

  // "http://127.0.0.1:<port>", no trailing "/".
  std::string BaseUrl() const;
  TTestServer& Server() { return server_; }

  void Configure(const std::function<void(TWrpDoubleConfig&)>& change);

  std::vector<TRecordedRequest> Requests() const;
  std::vector<TRecordedRequest> RequestsTo(const std::string& pathPrefix) const;
  // Waits until at least count requests whose path begins with pathPrefix have arrived.
  bool WaitForRequests(size_t count, const std::string& pathPrefix,
                       std::chrono::milliseconds timeout = std::chrono::seconds(20)) const;
  // The most page requests (form posts and clicks) the double was answering at one time.
  size_t MostPagesInFlight() const { return mostPagesInFlight_.load(); }
  // Requests being held by a stall right now.
  size_t StalledNow() const;
  // Lets every held request go on, and later ones too until stalling is configured again.
  void ReleaseStalls();

  // The bytes served for a picture of the configured size in a format.
  std::string PictureBytes(TPictureFormat format);

private:
  TScriptedAnswer Handle(const TRecordedRequest& request);
  TScriptedAnswer PageAnswer(const std::string& url, const TWrpDoubleConfig& config);

  TTestServer server_;
  mutable std::mutex mutex_;
  TWrpDoubleConfig config_;
  int pageCount_ = 0;
  std::string lastFormat_ = "gif";
  std::string lastUrl_;
  std::map<std::string, std::string> pictures_;
  std::atomic<size_t> pagesInFlight_{0};
  std::atomic<size_t> mostPagesInFlight_{0};
  std::atomic<size_t> scriptedPictures_{0}; // of PictureScript answered
};

} // namespace orvani::test
