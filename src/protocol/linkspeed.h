// The link-speed extension of orvani-render and Orvani: the client measures how fast picture
// bytes arrive and tells the server, which spends more of its CPU on smaller pictures when the
// link is slow. A server that takes it says so with kLinkHeader: "1" on its picture answers; only
// then does the client send kLinkHeader with its measured bytes per second on its page requests
// (the form and the click). Towards any other server the requests stay as they were.
#pragma once

#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "platform/net/httpclient.h"

namespace orvani {

inline constexpr const char* kLinkHeader = "X-Orvani-Link";

// A transfer says something of the link only when it carries at least this many bytes after its
// first piece: smaller ones are over before the link's speed shows.
inline constexpr uint64_t kLinkMeasureMinBytes = 16 * 1024;

// The value of kLinkHeader as the server reads it: a whole number of bytes per second, 1 to 10^12;
// anything else (empty, signs, spaces, "1.5") is nullopt and the server does as without it.
std::optional<uint64_t> ParseLinkSpeed(std::string_view value);

// Times one body as it arrives: from its first piece to its last, so that neither the round trip
// nor the server's work counts.
class TTransferClock {
public:
  using TClock = std::chrono::steady_clock;
  // After every piece: the bytes received so far and when.
  void Received(uint64_t bytes, TClock::time_point at);
  // Bytes per second from the first piece to the last; nullopt when too few bytes came after the
  // first piece (kLinkMeasureMinBytes) or no time passed.
  std::optional<uint64_t> BytesPerSecond() const;

private:
  bool started_ = false;
  uint64_t firstBytes_ = 0;
  uint64_t lastBytes_ = 0;
  TClock::time_point first_;
  TClock::time_point last_;
};

// What the client knows of its link to the server it talks to; thread-safe, one for the program.
class TLinkMeter {
public:
  // After a picture answer of the server at baseUrl: whether it sent the sign.
  void ServerAnswered(const std::string& baseUrl, bool takesLinkSpeed);
  // A measured transfer from that server; the figure sent is the mean of the last two.
  void Measured(const std::string& baseUrl, uint64_t bytesPerSecond);
  // The value of kLinkHeader for the server at baseUrl: the speed when that server gave the sign
  // and a speed was measured from it, else empty (no header).
  std::string HeaderValue(const std::string& baseUrl) const;
  // Sets kLinkHeader to HeaderValue, or removes it when that is empty.
  void AddHeader(THttpClient& client, const std::string& baseUrl) const;
  // Back to knowing nothing (tests).
  void Forget();

private:
  mutable std::mutex mutex_;
  std::string baseUrl_;
  bool takes_ = false;
  uint64_t bytesPerSecond_ = 0; // 0: not measured
};

TLinkMeter& LinkMeter();

} // namespace orvani
