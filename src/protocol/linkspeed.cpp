/*
 * Measures link speed and turns it into a request header. TTransferClock times one body,
 * TLinkMeter keeps the speed for a single base URL, and AddHeader sends it once that server has
 * also given its sign. A different base URL drops the figure kept for the previous one.
 */
#include "protocol/linkspeed.h"

#include <algorithm>

namespace orvani {

std::optional<uint64_t> ParseLinkSpeed(std::string_view value) {
  // 10^12 has 13 digits, so longer input is refused before the loop and number cannot overflow;
  // leading zeros count towards the 13.
  if (value.empty() || value.size() > 13) {
    return std::nullopt;
  }
  uint64_t number = 0;
  for (const char c : value) {
    if (c < '0' || c > '9') {
      return std::nullopt;
    }
    number = number * 10 + static_cast<uint64_t>(c - '0');
  }
  if (number == 0 || number > 1'000'000'000'000ull) {
    return std::nullopt;
  }
  return number;
}

void TTransferClock::Received(uint64_t bytes, TClock::time_point at) {
  if (!started_) {
    started_ = true;
    firstBytes_ = bytes;
    first_ = at;
  }
  lastBytes_ = bytes;
  last_ = at;
}

std::optional<uint64_t> TTransferClock::BytesPerSecond() const {
  const uint64_t bytes = lastBytes_ - firstBytes_;
  const double seconds = std::chrono::duration<double>(last_ - first_).count();
  if (!started_ || bytes < kLinkMeasureMinBytes || seconds <= 0) {
    return std::nullopt;
  }
  const double rate = static_cast<double>(bytes) / seconds;
  // The cap comes before the cast, because converting a double too large for uint64_t is
  // undefined; a rate below 1 becomes 1, since the meter reads 0 as not measured.
  return rate >= 1e12 ? 1'000'000'000'000ull : std::max<uint64_t>(1, static_cast<uint64_t>(rate));
}

void TLinkMeter::ServerAnswered(const std::string& baseUrl, bool takesLinkSpeed) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (baseUrl != baseUrl_) {
    baseUrl_ = baseUrl;
    bytesPerSecond_ = 0;
  }
  takes_ = takesLinkSpeed;
}

void TLinkMeter::Measured(const std::string& baseUrl, uint64_t bytesPerSecond) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (baseUrl != baseUrl_) {
    baseUrl_ = baseUrl;
    takes_ = false;
    bytesPerSecond_ = 0;
  }
  // Halving before adding keeps the sum from overflowing. Speeds of 1000, 3000 and 5000 leave
  // 1000, 2000, then 3500.
  bytesPerSecond_ =
      bytesPerSecond_ == 0 ? bytesPerSecond : bytesPerSecond_ / 2 + bytesPerSecond / 2;
}

std::string TLinkMeter::HeaderValue(const std::string& baseUrl) const {
  std::lock_guard<std::mutex> lock(mutex_);
  if (takes_ && bytesPerSecond_ > 0 && baseUrl == baseUrl_) {
    return std::to_string(bytesPerSecond_);
  }
  return "";
}

void TLinkMeter::AddHeader(THttpClient& client, const std::string& baseUrl) const {
  const std::string value = HeaderValue(baseUrl);
  if (value.empty()) {
    // A client used for an earlier request may still carry the header.
    client.RemoveRequestHeader(kLinkHeader);
  } else {
    client.SetRequestHeader(kLinkHeader, value);
  }
}

void TLinkMeter::Forget() {
  std::lock_guard<std::mutex> lock(mutex_);
  baseUrl_.clear();
  takes_ = false;
  bytesPerSecond_ = 0;
}

TLinkMeter& LinkMeter() {
  static TLinkMeter meter;
  return meter;
}

} // namespace orvani
