// File download with progress: the buffering stream adapter and the blocking download call.
#include "downloads/filedownloaderunit.h"

#include "app/session.h"
#include "platform/os/threads.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <exception>
#include <iostream>
#include <new>
#include <stdexcept>

namespace orvani {

namespace {

// A decimal integer after optional leading blanks, or 0 when the text is no such number.
int64_t LengthValue(const std::string& text) {
  size_t start = text.find_first_not_of(" \t");
  if (start == std::string::npos) {
    return 0;
  }
  const char* first = text.data() + start;
  const char* last = text.data() + text.size();
  // from_chars accepts a minus sign but no plus sign, so the plus is skipped by hand.
  if (*first == '+') {
    ++first;
  }
  int64_t value = 0;
  auto [end, error] = std::from_chars(first, last, value);
  // The number must fill the rest of the text: "12ab" gives 0, and so does a value too large for
  // 64 bits.
  if (error != std::errc() || end != last) {
    return 0;
  }
  return value;
}

} // namespace

TStreamAdapter::TStreamAdapter(std::unique_ptr<std::fstream> target, TTickSource tick)
    : target_(std::move(target)), tick_(tick ? std::move(tick) : TTickSource(&GetTickCount)) {
  if (!target_) {
    throw std::invalid_argument("TStreamAdapter needs a target stream");
  }
  // The target is opened with truncation by its creator; position it at the start.
  target_->seekp(0);
  // The nothrow form returns null on failure instead of raising, which makes the fallback to the
  // small buffer possible.
  buffer_.reset(new (std::nothrow) char[kLargeBufferSize]);
  bufferSize_ = kLargeBufferSize;
  if (!buffer_) {
    buffer_.reset(new char[kSmallBufferSize]); // throws std::bad_alloc when even this fails
    bufferSize_ = kSmallBufferSize;
  }
  writePosition_ = buffer_.get();
  startTick_ = tick_();
}

TStreamAdapter::~TStreamAdapter() {
  // After Close the file is no longer open and nothing is left to do. On the other path a write
  // error goes unreported, as a destructor must not throw.
  if (target_ && target_->is_open()) {
    FlushBuffer();
    target_->close();
  }
}

void TStreamAdapter::Close() {
  // The result is kept until the file is closed, so the file is released even when the write
  // failed. The later fail() test also catches an error raised by closing itself.
  bool written = FlushBuffer();
  target_->close();
  if (!written || writeFailed_ || target_->fail()) {
    throw std::runtime_error("Write error: the file could not be written completely");
  }
}

// Empties the buffer even when the write fails. writeFailed_ is never cleared, so after one
// failure every later call returns false, even with nothing buffered.
bool TStreamAdapter::FlushBuffer() {
  if (buffered_ > 0) {
    target_->write(buffer_.get(), buffered_);
    if (!*target_) {
      writeFailed_ = true;
    }
  }
  writePosition_ = buffer_.get();
  buffered_ = 0;
  return !writeFailed_;
}

// Runs once per adapter, from the first header line or, without headers, from the first body
// bytes, because headersSeen_ is never reset. Restarting the clock keeps connection time out of
// the speed.
void TStreamAdapter::BeginAnswer() {
  headersSeen_ = true;
  totalSize_ = callerSize_;
  startTick_ = tick_();
}

void TStreamAdapter::HeaderEvent(const std::string& line) {
  if (!headersSeen_) {
    BeginAnswer();
  }
  if (lengthDecided_) {
    return;
  }
  std::string upper = line;
  std::transform(upper.begin(), upper.end(), upper.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  if (upper.find("CONTENT-LENGTH:") == std::string::npos) {
    return;
  }
  // Set even when the value turns out unreadable: the total is then 0, and neither a later length
  // line nor the caller size replaces it.
  lengthDecided_ = true;
  totalSize_ = LengthValue(line.substr(line.find(':') + 1));
}

int64_t TStreamAdapter::Write(const char* data, int64_t count) {
  if (count <= 0) {
    return 0;
  }
  if (!headersSeen_) {
    BeginAnswer(); // an answer without a single header line still counts the caller's size
  }
  // Flushes only when the new bytes do not fit. With the large buffer, 1,000,000 bytes held and
  // 30,000 arriving exceed 1,024,000, so the old bytes go to the file and the new ones start an
  // empty buffer. An exactly full buffer waits for the next call.
  if (static_cast<int64_t>(buffered_) + count > bufferSize_) {
    if (!FlushBuffer()) {
      // A count of 0 tells the stream on top that the write failed.
      return 0;
    }
  }
  // A block this large also met the condition above, so the buffer is already empty and the bytes
  // reach the file in order.
  if (count > bufferSize_) {
    // Larger than the whole buffer: straight to the file after the flush above.
    target_->write(data, count);
    if (!*target_) {
      writeFailed_ = true;
      return 0;
    }
  } else {
    std::memcpy(writePosition_, data, static_cast<size_t>(count));
    writePosition_ += count;
    buffered_ += static_cast<int32_t>(count);
  }
  // Counts bytes taken over, including those still in the buffer, so it can run ahead of the
  // file's length.
  received_ += count;
  DoProgress();
  return count;
}

int64_t TStreamAdapter::Read(char* data, int64_t count) {
  target_->read(data, count);
  int64_t got = target_->gcount();
  DoProgress();
  return got;
}

void TStreamAdapter::DoProgress() {
  uint32_t now = tick_();
  // lastReportTick_ starts at 0, so the first report needs only a tick value above 500; afterwards
  // more than 500 ms must pass between reports.
  if (now < lastReportTick_ || now - lastReportTick_ <= kReportIntervalMs) {
    return;
  }
  float percent = 0;
  if (totalSize_ > 0) {
    percent = static_cast<float>(static_cast<double>(received_) / static_cast<double>(totalSize_) *
                                 100.0);
  }
  float speed = 0;
  // Unsigned subtraction gives the right span even if the tick counter wrapped once since the
  // start. For example, 3,000,000 bytes in 1500 ms make 2,000,000 bytes per second; a span of 0 is
  // skipped to avoid dividing by it.
  uint32_t elapsed = now - startTick_;
  if (elapsed != 0) {
    speed = static_cast<float>(static_cast<double>(received_) / (elapsed / 1000.0));
  }
  if (OnProgress) {
    OnProgress(*this, percent, speed, received_, totalSize_);
  }
  lastReportTick_ = now;
}

std::streamsize TStreamAdapter::xsputn(const char* data, std::streamsize count) {
  return static_cast<std::streamsize>(Write(data, count));
}

TStreamAdapter::int_type TStreamAdapter::overflow(int_type ch) {
  // An end-of-file argument carries no byte to write, and the streambuf contract wants any other
  // value as the sign of success.
  if (traits_type::eq_int_type(ch, traits_type::eof())) {
    return traits_type::not_eof(ch);
  }
  char c = traits_type::to_char_type(ch);
  return Write(&c, 1) == 1 ? ch : traits_type::eof();
}

std::streamsize TStreamAdapter::xsgetn(char* data, std::streamsize count) {
  return static_cast<std::streamsize>(Read(data, count));
}

TStreamAdapter::int_type TStreamAdapter::underflow() {
  // Unbuffered reading: one byte at a time through Read.
  if (Read(&readChar_, 1) != 1) {
    return traits_type::eof();
  }
  // The get area holds exactly this one byte, so the next read after it comes back here.
  setg(&readChar_, &readChar_, &readChar_ + 1);
  // to_int_type keeps a byte of 0xFF distinct from end of file.
  return traits_type::to_int_type(readChar_);
}

TStreamAdapter::pos_type TStreamAdapter::seekoff(off_type offset, std::ios_base::seekdir way,
                                                 std::ios_base::openmode which) {
  // Buffered bytes belong at the old position, so they must be written before the file moves.
  FlushBuffer();
  return target_->rdbuf()->pubseekoff(offset, way, which);
}

TStreamAdapter::pos_type TStreamAdapter::seekpos(pos_type position, std::ios_base::openmode which) {
  FlushBuffer();
  return target_->rdbuf()->pubseekpos(position, which);
}

std::string HostOfUrl(const std::string& url) {
  size_t start = url.find("://");
  start = start == std::string::npos ? 0 : start + 3;
  // The authority ends at the first of these characters, so an "@" in the path or query is not
  // mistaken for the end of user information. A port stays in the result.
  size_t end = url.find_first_of("/?#", start);
  std::string authority = url.substr(start, end == std::string::npos ? end : end - start);
  size_t at = authority.rfind('@');
  return at == std::string::npos ? authority : authority.substr(at + 1);
}

void DownloadFile(THttpClient& client, const TOnProgress& onProgress, const std::string& url,
                  const std::string& filename, int64_t size, TTickSource tick) {
  client.AllowRedirects = true;
  client.SetRequestHeader("User-Agent", ShortVer + " arm-AROS");
  client.SetRequestHeader("Accept", "*/*");
  client.SetRequestHeader("Host", HostOfUrl(url));
  client.ConnectTimeoutMs = 3000;

  std::unique_ptr<TStreamAdapter> adapter;
  bool created = false; // only a file made here may be deleted after a failure
  try {
    auto file = std::make_unique<std::fstream>(filename,
                                               std::ios::out | std::ios::binary | std::ios::trunc);
    if (!file->is_open()) {
      throw std::runtime_error("Cannot create file " + filename + ": " + std::strerror(errno));
    }
    created = true;
    adapter = std::make_unique<TStreamAdapter>(std::move(file), std::move(tick));
    adapter->OnProgress = onProgress;
    if (size > 0) {
      adapter->SetCallerSize(size);
    }
    TStreamAdapter* receiver = adapter.get();
    client.OnHeader = [receiver](const std::string& line) { receiver->HeaderEvent(line); };
    client.AllowedStatusCodes = {200};
    std::ostream body(adapter.get());
    client.Get(url, body);
    client.OnHeader = nullptr;
    adapter->Close();
    adapter.reset();
  } catch (const std::exception& error) {
    client.OnHeader = nullptr;
    adapter.reset(); // flushes what arrived and closes the file
    if (client.Terminated()) {
      return; // stopped by KillDownload: the partial file is the caller's business
    }
    std::cout << "Error downloading file: " << error.what() << std::endl;
    if (created) {
      std::remove(filename.c_str());
    }
  }
}

void KillDownload(THttpClient* client) {
  if (client != nullptr) {
    client->Terminate();
  }
}

} // namespace orvani
