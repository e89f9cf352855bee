/*
 * Runs the client's side of the picture exchange, from the request headers to the loaded picture.
 * One record of the last picture is shared by the whole process under a mutex; a TPictureGet takes
 * hold of it when constructed and works from that one even if another load replaces it meanwhile.
 * TakeInline or Answered must come before Load, because either one fills head_, by which Load
 * chooses between the kept picture, a delta and a whole file. If the first two fail, Load fetches
 * the picture again, and each successful load updates the shared record or clears it when there is
 * no ETag to keep.
 */
#include "protocol/picturefetch.h"

#include <fstream>
#include <iostream>
#include <iterator>
#include <mutex>
#include <sstream>

#include "platform/pictures/pngfile.h"

namespace orvani {

// The last picture loaded, with what its server said of it.
struct TKnownPicture {
  std::string BaseUrl;
  std::string Tag;
  bool Deltas = false;
  std::shared_ptr<TPictureObject> Picture;
  std::string FileBytes; // the picture's file, for a 304
};

namespace {

std::mutex knownMutex;
// The record is replaced, not altered, since a running TPictureGet may still hold the old one.
std::shared_ptr<const TKnownPicture> known; // guarded by knownMutex

void Remember(std::shared_ptr<const TKnownPicture> picture) {
  std::lock_guard<std::mutex> lock(knownMutex);
  known = std::move(picture);
}

bool ReadWhole(const std::string& path, std::string& bytes) {
  std::ifstream in(path, std::ios::binary);
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

bool WriteWhole(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return out.good();
}

std::string StatusError(const THttpClient& client) {
  return "Error get Image " + client.ResponseStatusText() + "(" +
         std::to_string(client.ResponseStatusCode()) + ")";
}

} // namespace

void ForgetKnownPicture() {
  Remember(nullptr);
}

TPictureGet::TPictureGet(std::string baseUrl) : baseUrl_(std::move(baseUrl)) {
  std::lock_guard<std::mutex> lock(knownMutex);
  if (known && known->BaseUrl == baseUrl_) {
    known_ = known;
  }
}

void TPictureGet::AddPageHeaders(THttpClient& client) const {
  client.RemoveRequestHeader(kInlineHeader);
  if (known_ && !known_->Tag.empty() && known_->Deltas) {
    client.SetRequestHeader(kInlineHeader, known_->Tag);
  }
}

// This fills head_ in place of Answered. For "delta", a tag and 1200 on an answer of 5000 bytes,
// the last 1200 go to inlineBytes_ and 3800 stay. Load reads a delta from localFile, so the caller
// has to write InlineBytes() there first.
bool TPictureGet::TakeInline(const THttpClient& client, std::string& answer) {
  if (!known_ || !known_->Deltas) {
    return false; // not asked: a header of another server's means nothing here
  }
  std::istringstream words(client.GetResponseHeader(kInlineHeader));
  std::string kind, tag;
  words >> kind >> tag;
  if (tag.empty() || (kind != "304" && kind != "delta")) {
    return false;
  }
  head_ = {304, tag, "", true};
  if (kind == "delta") {
    uint64_t length = 0;
    // A length beyond the answer has to be refused here, or the subtraction below would wrap.
    if (!(words >> length) || length == 0 || length > answer.size()) {
      std::cout << "A page answer's inline picture is not there; fetching the picture" << std::endl;
      return false;
    }
    head_ = {200, tag, kDeltaMimeType, true};
    inlineBytes_ = answer.substr(answer.size() - length);
    answer.resize(answer.size() - length);
  }
  return true;
}

void TPictureGet::AddHeaders(THttpClient& client) const {
  // The inline header belongs to the page request and must not go out with the picture GET when
  // the same client sends both.
  client.RemoveRequestHeader(kInlineHeader);
  client.RemoveRequestHeader("If-None-Match");
  client.RemoveRequestHeader(kDeltaHeader);
  if (known_ && !known_->Tag.empty()) {
    client.SetRequestHeader("If-None-Match", known_->Tag);
    if (known_->Deltas) {
      client.SetRequestHeader(kDeltaHeader, "1");
    }
  }
}

bool TPictureGet::Answered(const THttpClient& client) {
  head_ = {client.ResponseStatusCode(), client.GetResponseHeader("ETag"),
           client.GetResponseHeader("Content-Type"), client.GetResponseHeader(kDeltaHeader) == "1"};
  // A 304 brings no picture, so it is of use only when there is a kept one.
  return head_.Status == 200 || (head_.Status == 304 && known_);
}

// The known picture whole: the window may have let it keep only its shown rows when the next
// picture came (TPictureObject::KeepRows); it is then decoded again from its file.
std::shared_ptr<TPictureObject> TPictureGet::WholeKnown() const {
  const TPixelBuffer& pixels = known_->Picture->Pixels();
  if (pixels.Top == 0 && pixels.HeldRows() == pixels.Height) {
    return known_->Picture;
  }
  return TPictureObject::LoadFromMemory(reinterpret_cast<const uint8_t*>(known_->FileBytes.data()),
                                        known_->FileBytes.size());
}

TFetchedPicture TPictureGet::Load(THttpClient& client, const std::string& url,
                                  const std::string& localFile,
                                  std::shared_ptr<TPictureObject> decoded,
                                  const TPictureLoader& loader) {
  TFetchedPicture result;
  const std::string& tag = head_.Tag;
  std::string refused;
  if (head_.Status == 304) {
    // The tests run in order: the tag must name the kept picture and its file must be written
    // before WholeKnown may have to decode it again.
    if (known_ && tag == known_->Tag && WriteWhole(localFile, known_->FileBytes) &&
        (result.Picture = WholeKnown())) {
      result.Way = TFetchedPicture::TWay::Unchanged;
      // Base is the kept object, not the one WholeKnown may just have decoded, because BuiltOn
      // compares owners and the window may be showing the kept one.
      result.Change.Base = known_->Picture;
      return result;
    }
    refused = "the server says the picture is unchanged, but it is not the one kept";
  } else if (known_ && head_.ContentType.starts_with(kDeltaMimeType)) {
    std::string bytes;
    TPictureDelta delta;
    TAppliedDelta applied;
    const std::shared_ptr<TPictureObject> base = WholeKnown();
    if (!base) {
      refused = "the kept picture could not be read again";
    } else if (ReadWhole(localFile, bytes) && ReadPictureDelta(bytes, delta, refused) &&
               ApplyPictureDelta(delta, base->Pixels(), known_->Tag, applied, refused)) {
      // Starting from a copy carries the server's URL and its delta sign over to the new record.
      auto next = std::make_shared<TKnownPicture>(*known_);
      next->Tag = delta.NewTag;
      // The PNG must be made before the next line moves the pixels away.
      next->FileBytes = PngFileOf(applied.Pixels);
      next->Picture = TPictureObject::FromPixels(std::move(applied.Pixels), false);
      if (!next->FileBytes.empty() && WriteWhole(localFile, next->FileBytes)) {
        result.Picture = next->Picture;
        result.Way = TFetchedPicture::TWay::Delta;
        result.Change = {known_->Picture, std::move(applied.Changed)};
        // Remembered only once the file is written, and last, because result.Picture is taken from
        // next before it is moved.
        Remember(std::move(next));
        return result;
      }
      refused = "the picture could not be written";
    }
  } else {
    return LoadWhole(localFile, tag, head_.Deltas, std::move(decoded), loader);
  }
  // Whatever went wrong, the whole picture is the right one.
  std::cout << "Picture delta refused, loading the whole picture: " << refused << std::endl;
  // With known_ empty, AddHeaders only removes headers, so the request is the plain one and names
  // no picture.
  known_.reset();
  AddHeaders(client);
  {
    // Truncating drops the refused delta from the file, and the inner block closes it before
    // LoadWhole reads it.
    std::ofstream file(localFile, std::ios::binary | std::ios::trunc);
    client.Get(url, file);
  }
  if (client.ResponseStatusCode() != 200) {
    result.Error = StatusError(client);
    return result;
  }
  // A null is passed for decoded, since anything decoded earlier belonged to the refused answer.
  return LoadWhole(localFile, client.GetResponseHeader("ETag"),
                   client.GetResponseHeader(kDeltaHeader) == "1", nullptr, loader);
}

TFetchedPicture TPictureGet::LoadWhole(const std::string& localFile, const std::string& tag,
                                       bool deltas, std::shared_ptr<TPictureObject> decoded,
                                       const TPictureLoader& loader) {
  TFetchedPicture result;
  if (tag.empty()) {
    // A server without ETags: loaded as always, and nothing is asked of it next time.
    Remember(nullptr);
    // The loader is used only in this branch; a picture with an ETag is decoded from the bytes
    // read below, which are kept anyway.
    result.Picture = decoded  ? std::move(decoded)
                     : loader ? loader(localFile)
                              : TPictureObject::LoadFromFile(localFile);
    result.LoadError = result.Picture ? kPicErrNone : PictureLastError();
    return result;
  }
  auto next = std::make_shared<TKnownPicture>();
  next->BaseUrl = baseUrl_;
  next->Tag = tag;
  next->Deltas = deltas;
  // The file is read even when decoded is given, because a later 304 has to write these bytes out
  // again.
  if (!ReadWhole(localFile, next->FileBytes)) {
    result.LoadError = kPicErrFileRead;
    return result;
  }
  next->Picture =
      decoded
          ? std::move(decoded)
          : TPictureObject::LoadFromMemory(reinterpret_cast<const uint8_t*>(next->FileBytes.data()),
                                           next->FileBytes.size());
  result.LoadError = next->Picture ? kPicErrNone : PictureLastError();
  result.Picture = next->Picture;
  // A picture that could not be decoded clears the record, so the next GET does not ask about it.
  Remember(next->Picture ? std::move(next) : nullptr);
  return result;
}

} // namespace orvani
