/*
 * Takes in a picture's body while it downloads. The body is written to Stream(), whose buffer is
 * this object, so it reaches xsputn, which passes it to the target first and then decides whether
 * to decode it too. Progress, run by the client's data hook, feeds the clock and the status and
 * reports new rows. Once the body is in, Decoded ends the decoding and Finished passes the
 * findings to the link meter.
 */
#include "protocol/picturearrival.h"

#include "platform/os/guiqueue.h"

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
  // Multiplying before dividing keeps the share: 40960 of 182272 bytes gives 22. The cap holds it
  // at 100 when more arrives than was announced.
  return static_cast<int>(std::min<int64_t>(received, length) * 100 / length);
}

std::function<void(const TArrivingRows& rows)> OnPictureRows;

void ShowArrivingRows(const TArrivingRows& rows) {
  Synchronize([&rows] {
    if (OnPictureRows) {
      OnPictureRows(rows);
    }
  });
}

TPictureArrival::TPictureArrival(std::ostream& target, TStatus status, uint64_t request,
                                 TReport report)
    : target_(target), stream_(this), status_(std::move(status)), request_(request),
      report_(std::move(report)) {}

// The hook captures this object, so it has to be removed before the object goes if the client may
// still report.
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
  ReportRows(false);
}

void TPictureArrival::ReportRows(bool last) {
  const int rows = decoder_.RowsReady();
  if (!report_ || rows <= rowsReported_) {
    return;
  }
  const auto now = std::chrono::steady_clock::now();
  const bool whole = decoder_.Picture() && rows == decoder_.Picture()->Height();
  // The first rows go out at once. Rows held back later are not lost, because the next report
  // carries the total count.
  if (!last && !whole && rowsReported_ > 0 && now - reportedAt_ < kRowsReportEvery) {
    return;
  }
  rowsReported_ = rows;
  reportedAt_ = now;
  report_({request_, decoder_.Picture(), rows});
}

std::shared_ptr<TPictureObject> TPictureArrival::Decoded() {
  if (streaming_ != TStreaming::On) {
    return nullptr; // the whole-file reader decodes it
  }
  ReportRows(true);
  return decoder_.Finish();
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
  if (!report_ || decoder_.Declined() || streaming_ == TStreaming::Off) {
    return target_.good() ? size : 0;
  }
  const auto now = std::chrono::steady_clock::now();
  if (streaming_ == TStreaming::Waiting) {
    if (held_.empty()) {
      firstPiece_ = now;
    }
    held_.append(data, static_cast<size_t>(size));
    // The time is checked only when a piece arrives; a body that ends while still Waiting was
    // never streamed, and Decoded returns null for it.
    if (held_.size() > kHeldBeforeStream) {
      streaming_ = TStreaming::Off; // arriving fast: decoded whole
      std::string().swap(held_);
    } else if (now - firstPiece_ >= kStreamAfter) {
      streaming_ = TStreaming::On;
      // What was held goes in first, so that the decoder sees the body from its first byte.
      decoder_.Push(reinterpret_cast<const uint8_t*>(held_.data()), held_.size());
      std::string().swap(held_);
    }
  } else {
    decoder_.Push(reinterpret_cast<const uint8_t*>(data), static_cast<size_t>(size));
  }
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
