// A hostile client of a rendering server: each mode is one way of tying up a server's memory,
// threads or connections. Connections come from a chosen loopback source address (127.0.0.2 by
// default), so that a well-behaved client on 127.0.0.1 counts as another address.
//
//   THostileRenderClient attack("127.0.0.1", port);
//   attack.HoldIdle(2000);          // connections that never send a byte
//   attack.HoldSlowHeaders(200);    // a header line now and then, never the blank line
//   attack.ChunkedBody(256 << 20);  // one POST whose chunked body is that long
//
// Everything it holds is closed by its destructor.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace orvani::test {

class THostileRenderClient {
public:
  THostileRenderClient(std::string host, int port, std::string sourceAddress = "127.0.0.2");
  ~THostileRenderClient();
  THostileRenderClient(const THostileRenderClient&) = delete;
  THostileRenderClient& operator=(const THostileRenderClient&) = delete;

  // Opens `count` connections that send nothing; the number that connected. Sources spread over
  // `sources` addresses from the source address up (127.0.0.2, 127.0.0.3, ...).
  int HoldIdle(int count, int sources = 1);
  // Opens `count` connections that send a request line and then one header line every `every`
  // until the client ends, never finishing the request; the number that connected.
  int HoldSlowHeaders(int count, std::chrono::milliseconds every = std::chrono::seconds(1),
                      int sources = 1);

  // What one request of the flood modes came to: bytes the server took before it answered or
  // closed, and the status line of its answer ("" when it closed without one).
  struct TOutcome {
    uint64_t BytesSent = 0;
    std::string StatusLine;
  };
  // A POST / (or another method) whose body is chunked, `bytes` long in chunks of 64 KiB,
  // without a token.
  TOutcome ChunkedBody(uint64_t bytes, const std::string& method = "POST");
  // A GET / with `lines` header lines of `lineBytes` each.
  TOutcome HeaderFlood(int lines, int lineBytes);
  // Sends a whole raw request (or anything) and returns the server's whole answer (until it
  // closes the connection or `bound` passes).
  std::string Raw(const std::string& bytes,
                  std::chrono::milliseconds bound = std::chrono::seconds(10));

  // Sends raw bytes on a connection of its own and leaves it open: its socket (-1 when it could
  // not connect), which the caller closes to hang up.
  int SendAndHold(const std::string& bytes);

  // Closes every held connection.
  void CloseAll();

private:
  int Connect(int sourceIndex) const;
  TOutcome Flood(const std::string& head, uint64_t bodyBytes, bool chunked);
  void TrickleLoop();

  std::string host_;
  int port_;
  std::string source_;
  std::mutex mutex_;
  std::vector<int> idle_;
  std::vector<int> slow_;
  std::chrono::milliseconds every_{1000};
  std::atomic<bool> stopping_{false};
  std::thread trickle_;
};

// The resident set of this process now, and its peak since the last ResetPeakRss, in bytes.
uint64_t CurrentRss();
uint64_t PeakRss();
void ResetPeakRss();
// Raises this process's open-file limit to its hard limit; the limit now.
uint64_t RaiseOpenFileLimit();

} // namespace orvani::test
