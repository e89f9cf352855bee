// The page picture's body as it arrives on the fetch thread: written to the picture's file, timed
// for the link meter (protocol/linkspeed.h) and counted for the gauge, which shows the share of
// the picture's bytes received.
#pragma once

#include <cstdint>
#include <functional>
#include <ostream>
#include <streambuf>
#include <string>

#include "platform/net/httpclient.h"
#include "protocol/linkspeed.h"

namespace orvani {

// The status text while a picture of received of length bytes arrives (length -1: not announced),
// in KiB: "Download Image 40/178 KB" or "Download Image 40 KB".
std::string PictureArrivalText(int64_t received, int64_t length);
// The gauge's percent for it: the share received, 0 while the length is not known.
int PictureArrivalPercent(int64_t received, int64_t length);

class TPictureArrival : private std::streambuf {
public:
  using TStatus = std::function<void(int percent, const std::string& text)>;
  // Bytes go on to target; status is told the progress after every piece.
  TPictureArrival(std::ostream& target, TStatus status);
  TPictureArrival(const TPictureArrival&) = delete;
  TPictureArrival& operator=(const TPictureArrival&) = delete;

  // What the GET writes the body to.
  std::ostream& Stream() { return stream_; }
  // Hooks the client's progress report for the next exchange; Unhook removes it.
  void Hook(THttpClient& client);
  static void Unhook(THttpClient& client);
  // After the exchange with the server at baseUrl: tells the link meter whether that server takes
  // the link speed and, when the body was large enough to show it, how fast it came.
  void Finished(const THttpClient& client, const std::string& baseUrl) const;

private:
  std::streamsize xsputn(const char* data, std::streamsize size) override;
  int_type overflow(int_type c) override;
  void Progress(int64_t received, int64_t length);

  std::ostream& target_;
  std::ostream stream_;
  TStatus status_;
  TTransferClock clock_;
};

} // namespace orvani
