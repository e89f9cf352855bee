// TLinkSimulator: a slow link on loopback for tests and benchmarks. A TCP relay on 127.0.0.1 that
// forwards every connection to a target port, with a set bandwidth each way and a set round-trip
// delay, and counts the bytes that cross it each way.
//
//   TLinkSimulator link(serverPort, {.DownBitsPerSecond = 1'000'000,
//                                    .UpBitsPerSecond = 1'000'000, .RoundTripMs = 100});
//   client.Get(link.Url("/img/a.png"), out);   // through the link
//   link.BytesDown();                          // server -> client bytes so far
//
// The model is that of a serial line with a propagation delay: a piece of data leaves the sending
// end when the line is free and has taken size * 8 / bandwidth seconds to be sent, and arrives
// half the round trip later. Both directions are independent lines. The relay reads from either
// end as fast as it can, so the ends see the link only as the rate at which data arrives.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace orvani::test {

struct TLinkParams {
  uint64_t DownBitsPerSecond = 1'000'000; // server to client; 0: no limit
  uint64_t UpBitsPerSecond = 1'000'000;   // client to server; 0: no limit
  uint32_t RoundTripMs = 100;             // half of it each way
};

class TLinkSimulator {
public:
  // Listens on a free port of 127.0.0.1; every connection accepted there is relayed to
  // 127.0.0.1:targetPort. Raises std::runtime_error when it cannot listen.
  TLinkSimulator(int targetPort, TLinkParams params);
  // Stops: closes the listening socket and every relayed connection.
  ~TLinkSimulator();
  TLinkSimulator(const TLinkSimulator&) = delete;
  TLinkSimulator& operator=(const TLinkSimulator&) = delete;

  int Port() const { return port_; }
  // "http://127.0.0.1:<port>" + path
  std::string Url(const std::string& path = "") const;

  // Bytes that crossed the link so far (TCP payload, HTTP headers included).
  uint64_t BytesDown() const { return bytesDown_.load(); }
  uint64_t BytesUp() const { return bytesUp_.load(); }
  void ResetCounters();

  // Changes the link for the pieces sent from now on.
  void SetParams(TLinkParams params);
  TLinkParams Params() const;

  struct TRelay;

private:
  void AcceptLoop();

  const int targetPort_;
  int listenFd_ = -1;
  int port_ = 0;
  mutable std::mutex mutex_;
  TLinkParams params_;
  std::atomic<bool> stopping_{false};
  std::atomic<uint64_t> bytesDown_{0};
  std::atomic<uint64_t> bytesUp_{0};
  std::vector<std::shared_ptr<TRelay>> relays_;
  std::thread acceptThread_;
};

} // namespace orvani::test
