/*
 * Turns an offered download into an HTTP response: it marks the download as asked for, polls the
 * list until the download has ended or waiting must stop, and then answers with an error text or a
 * stream over the file. The stream reads by offset and reports the last piece through the
 * request's Taken.
 */
#include "render/downloadanswer.h"

#include <fstream>
#include <memory>

#include "protocol/formbody.h"

namespace orvani::render {

THttpResponse AnswerDownload(TDownloadList& downloads, const TDownloadRequest& request) {
  if (!downloads.Ask(request.Name)) {
    return THttpResponse::Text(404, "No such download\n");
  }
  // Waits in short steps, so that stopping the server is not held up by a download.
  std::optional<TDownload> download;
  const auto deadline = std::chrono::steady_clock::now() + request.WaitBound;
  // The state is read at least once, even with a WaitBound of zero, and the wait can overrun the
  // bound by about one step.
  do {
    download = downloads.WaitUntilDone(request.Name, std::chrono::milliseconds(250));
  } while (download && download->State == "inProgress" && !request.Stopping() &&
           std::chrono::steady_clock::now() < deadline);
  if (download && download->State == "cut") {
    return THttpResponse::Text(410, "The download was stopped and removed: " + download->CutReason +
                                        "\n");
  }
  if (!download || download->State != "completed") {
    return THttpResponse::Text(503, "The download did not complete\n");
  }
  auto file = std::make_shared<std::ifstream>(download->Path, std::ios::binary);
  if (!*file) {
    return THttpResponse::Text(410, "The downloaded file is gone\n");
  }
  file->seekg(0, std::ios::end);
  THttpResponse res;
  res.StreamSize = static_cast<uint64_t>(file->tellg());
  res.ContentType = request.MimeType;
  res.Headers.emplace_back("Content-Disposition",
                           "attachment; filename=\"" + EncodeFormText(download->FileName) + "\"");
  const uint64_t size = res.StreamSize;
  // The callback can outlive this call, so it shares ownership of the open file and copies Taken
  // instead of referring to request.
  res.Stream = [file, size, taken = request.Taken](uint64_t offset, char* buffer,
                                                   size_t room) -> long {
    // A read that met the end of the file leaves error flags set, which would make the next one
    // fail.
    file->clear();
    file->seekg(static_cast<std::streamoff>(offset));
    file->read(buffer, static_cast<std::streamsize>(room));
    const long got = static_cast<long>(file->gcount());
    // With 100000 bytes and room for 65536, the second piece starts at 65536 and brings 34464; the
    // sum equals size, so taken is called.
    if (got > 0 && offset + static_cast<uint64_t>(got) == size && taken) {
      taken(); // the last piece: a client that broke off may ask again, one that has it may not
    }
    return got;
  };
  return res;
}

} // namespace orvani::render
