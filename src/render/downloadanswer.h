// The answer to a client's download manager that fetches an offered file: it asks the download
// list for the file (so that a download the page started on its own may go on past the small
// size allowed to it), waits for it to complete, and streams it. Once the whole file has been
// sent, the offer is taken and the file removed; a download that was cut is answered with why.
#pragma once

#include <functional>
#include <string>

#include "render/downloadlist.h"
#include "render/httpservice.h"

namespace orvani::render {

struct TDownloadRequest {
  std::string Name;     // the download's opaque name
  std::string MimeType; // the type it was offered with
  std::chrono::milliseconds WaitBound{std::chrono::seconds(600)};
  std::function<bool()> Stopping; // the server is stopping: waiting ends
  std::function<void()> Taken;    // called once the whole file has been sent
};

THttpResponse AnswerDownload(TDownloadList& downloads, const TDownloadRequest& request);

} // namespace orvani::render
