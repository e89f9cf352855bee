#include "protocol/picturearrival.h"

namespace orvani {

std::string PictureArrivalText(int64_t received, int64_t length) {
  std::string text = "Download Image " + std::to_string(received / 1024);
  if (length >= 0) {
    text += "/" + std::to_string(length / 1024);
  }
  return text + " KB";
}

int PictureArrivalPercent(int64_t received, int64_t length) {
  if (length <= 0) {
    return 0;
  }
  return static_cast<int>(std::min<int64_t>(received, length) * 100 / length);
}

TPictureArrival::TPictureArrival(std::ostream& target, TStatus status)
    : target_(target), stream_(this), status_(std::move(status)) {}

void TPictureArrival::Hook(THttpClient& client) {
  client.OnDataReceived = [this](int64_t received, int64_t length) { Progress(received, length); };
}

void TPictureArrival::Unhook(THttpClient& client) {
  client.OnDataReceived = nullptr;
}

void TPictureArrival::Progress(int64_t received, int64_t length) {
  clock_.Received(static_cast<uint64_t>(received), TTransferClock::TClock::now());
  if (status_) {
    status_(PictureArrivalPercent(received, length), PictureArrivalText(received, length));
  }
}

void TPictureArrival::Finished(const THttpClient& client, const std::string& baseUrl) const {
  const int status = client.ResponseStatusCode();
  if (status != 200 && status != 304) {
    return;
  }
  LinkMeter().ServerAnswered(baseUrl, client.GetResponseHeader(kLinkHeader) == "1");
  if (const auto rate = clock_.BytesPerSecond()) {
    LinkMeter().Measured(baseUrl, *rate);
  }
}

std::streamsize TPictureArrival::xsputn(const char* data, std::streamsize size) {
  target_.write(data, size);
  return target_.good() ? size : 0;
}

TPictureArrival::int_type TPictureArrival::overflow(int_type c) {
  if (traits_type::eq_int_type(c, traits_type::eof())) {
    return traits_type::not_eof(c);
  }
  const char byte = traits_type::to_char_type(c);
  return xsputn(&byte, 1) == 1 ? c : traits_type::eof();
}

} // namespace orvani
