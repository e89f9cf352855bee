// The page picture's body as it arrives on the fetch thread: written to the picture's file, timed
// for the link meter (protocol/linkspeed.h), counted for the gauge, which shows the share of the
// picture's bytes received, and decoded as it comes where the format allows
// (platform/pictures/picturestream.h), with the rows decoded so far reported to the window.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <streambuf>
#include <string>

#include "platform/net/httpclient.h"
#include "platform/pictures/picturestream.h"
#include "protocol/linkspeed.h"

namespace orvani {

// The status text while a picture of received of length bytes arrives (length -1: not announced),
// in KiB: "Download Image 40/178 KB" or "Download Image 40 KB".
std::string PictureArrivalText(int64_t received, int64_t length);
// The gauge's percent for it: the share received, 0 while the length is not known.
int PictureArrivalPercent(int64_t received, int64_t length);

// The rows of a page picture decoded so far, handed to the window while the rest arrives.
struct TArrivingRows {
  uint64_t Request = 0; // the number of the request whose picture it is
  std::shared_ptr<const TPictureObject> Picture;
  int Rows = 0; // rows 0 to Rows - 1 are final
};

// The window's receiver of arriving rows; runs in the GUI thread.
extern std::function<void(const TArrivingRows& rows)> OnPictureRows;

// Fetch thread: hands rows to OnPictureRows through the GUI call queue and waits until it ran.
void ShowArrivingRows(const TArrivingRows& rows);

// New rows are reported at most this often, and when the last row is in.
inline constexpr std::chrono::milliseconds kRowsReportEvery{100};
// A picture is decoded as it arrives only once its body has taken this long: one that comes
// sooner (a fast link) is decoded whole by the faster whole-file reader, and nobody would see its
// rows arrive anyway. Until then its bytes are kept, up to kHeldBeforeStream.
inline constexpr std::chrono::milliseconds kStreamAfter{150};
inline constexpr size_t kHeldBeforeStream = 8 << 20;

class TPictureArrival : private std::streambuf {
public:
  using TStatus = std::function<void(int percent, const std::string& text)>;
  // Hands rows to the GUI thread (through its call queue) and returns when they were taken.
  using TReport = std::function<void(const TArrivingRows& rows)>;
  // Bytes go on to target; status is told the progress after every piece, report the rows
  // decoded (none when it is empty) of the picture of request.
  TPictureArrival(std::ostream& target, TStatus status, uint64_t request = 0,
                  TReport report = nullptr);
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
  // The picture decoded as it came, when all of it was; null: decode the file.
  std::shared_ptr<TPictureObject> Decoded();

private:
  std::streamsize xsputn(const char* data, std::streamsize size) override;
  int_type overflow(int_type c) override;
  void Progress(int64_t received, int64_t length);

  void ReportRows(bool last);

  std::ostream& target_;
  std::ostream stream_;
  TStatus status_;
  TTransferClock clock_;
  uint64_t request_;
  TReport report_;
  TPictureStream decoder_{0};
  enum class TStreaming { Waiting, On, Off } streaming_ = TStreaming::Waiting;
  std::string held_; // the bytes so far, while waiting
  std::chrono::steady_clock::time_point firstPiece_;
  int rowsReported_ = 0;
  std::chrono::steady_clock::time_point reportedAt_;
};

} // namespace orvani
