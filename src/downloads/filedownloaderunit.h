// File download with progress: DownloadFile fetches one URL into a local file on the calling
// (download) thread and reports progress through TOnProgress; KillDownload stops it from another
// thread. TStreamAdapter is the write-buffering stream around the output file that counts the
// bytes and times the reports.
#pragma once

#include "platform/net/httpclient.h"

#include <cstdint>
#include <fstream>
#include <functional>
#include <memory>
#include <streambuf>
#include <string>
#include <vector>

namespace orvani {

class TStreamAdapter;

// Progress of a download: Percent 0 to 100 (0 while the full size is unknown), Speed in bytes per
// second since the headers arrived, bytes received so far and the expected total (0 = unknown).
// Called on the download thread; a receiver only stores the figures.
using TOnProgress = std::function<void(TStreamAdapter& Sender, float Percent, float Speed,
                                       int64_t Downloaded, int64_t FullSize)>;

// A millisecond tick source; GetTickCount of platform/threads.h unless a test gives another.
using TTickSource = std::function<uint32_t()>;

// Byte stream over the output file that collects written bytes in a large buffer and writes
// them to the file in blocks. It owns the file from construction on; destroying it writes what
// is still buffered and closes the file. Counters are 64 bits wide so that files of 2 GiB and
// more are counted right.
class TStreamAdapter : public std::streambuf {
public:
  static constexpr int32_t kLargeBufferSize = 1024000;
  static constexpr int32_t kSmallBufferSize = 10240;
  // Reports come at most this often (milliseconds between two reports, exclusive).
  static constexpr uint32_t kReportIntervalMs = 500;

  // Empties the target, allocates the buffer (the small one when the large cannot be had; throws
  // std::bad_alloc when neither can) and takes the start tick.
  explicit TStreamAdapter(std::unique_ptr<std::fstream> target, TTickSource tick = {});
  ~TStreamAdapter() override;
  TStreamAdapter(const TStreamAdapter&) = delete;
  TStreamAdapter& operator=(const TStreamAdapter&) = delete;

  TOnProgress OnProgress;

  // The size the caller expects; taken as the total when the answer names no length.
  void SetCallerSize(int64_t size) { callerSize_ = size; }
  // Handler for the response header lines of the final answer: the first line of an answer
  // starts over from the caller size and restarts the speed clock; the first line containing
  // "CONTENT-LENGTH:" (any case) sets the total, 0 when its value is no number.
  void HeaderEvent(const std::string& line);

  int64_t Write(const char* data, int64_t count);
  int64_t Read(char* data, int64_t count);
  // Writes the buffered bytes and closes the file; throws std::runtime_error when the file could
  // not be written completely. The destructor does the same without throwing.
  void Close();

  int64_t TotalSize() const { return totalSize_; }
  int64_t Received() const { return received_; }
  int32_t BufferSize() const { return bufferSize_; }

protected:
  virtual void DoProgress();

  std::streamsize xsputn(const char* data, std::streamsize count) override;
  int_type overflow(int_type ch) override;
  std::streamsize xsgetn(char* data, std::streamsize count) override;
  int_type underflow() override;
  pos_type seekoff(off_type offset, std::ios_base::seekdir way,
                   std::ios_base::openmode which) override;
  pos_type seekpos(pos_type position, std::ios_base::openmode which) override;

private:
  // The answer's headers begin: total size back to the caller size, speed counted from now.
  void BeginAnswer();
  bool FlushBuffer();

  std::unique_ptr<std::fstream> target_;
  TTickSource tick_;
  int64_t totalSize_ = 0;
  int64_t received_ = 0;
  std::unique_ptr<char[]> buffer_;
  char* writePosition_ = nullptr;
  int32_t buffered_ = 0;
  uint32_t startTick_ = 0;
  int32_t bufferSize_ = 0;
  uint32_t lastReportTick_ = 0;
  int64_t callerSize_ = 0;
  bool headersSeen_ = false;
  bool lengthDecided_ = false;
  bool writeFailed_ = false;
  char readChar_ = 0;
};

// The "Host" header value for url: its host, with ":" and the port when the URL names one.
std::string HostOfUrl(const std::string& url);

// Fetches url with GET into filename, replacing any file of that name. size is the expected size
// (0 or less = unknown), used unless the answer names a length. Failures are not raised: one line
// "Error downloading file: " + message goes to standard output and the file is deleted. A
// transfer stopped by KillDownload is no failure; its partial file stays for the caller.
// `tick` is for tests; empty means the system tick counter.
void DownloadFile(THttpClient& client, const TOnProgress& onProgress, const std::string& url,
                  const std::string& filename, int64_t size, TTickSource tick = {});

// Stops the running transfer of client; nothing for an empty client. Safe from any thread.
void KillDownload(THttpClient* client);

} // namespace orvani
