// The picture GET of a page answer with what orvani-render adds to it: the client keeps the last
// picture it loaded from a server with that picture's ETag, asks with "If-None-Match" so that an
// unchanged picture is answered 304 and kept, and, when that server said it makes deltas
// (protocol/picturedelta.h), takes a delta and applies it to its copy. A delta that does not
// apply is refused and the whole picture fetched. After that server's delta sign the page request
// names the picture too, and an unchanged picture or a delta may come with the page answer,
// which saves the GET. Without an ETag from the server the GET is the plain one of every WRP
// server.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/net/httpclient.h"
#include "platform/pictures/picture.h"
#include "protocol/picturedelta.h"

namespace orvani {

// Loads a downloaded page picture from its file (TPictureObject::LoadFromFile unless a test
// sets another); null when it cannot be loaded, with PictureLastError telling why.
using TPictureLoader = std::function<std::shared_ptr<TPictureObject>(const std::string& file)>;

// What a picture built on the client's own (a delta, or a 304) changed of it: the picture it was
// built on and the rectangles in which they differ (none when unchanged). Base is empty for a
// whole picture. Base is held weakly and compared by owner, never by address.
struct TPictureChange {
  std::weak_ptr<const TPictureObject> Base;
  std::vector<TDeltaRect> Rects;
  // Whether the change was built on picture (the same object, not an equal one).
  bool BuiltOn(const std::shared_ptr<TPictureObject>& picture) const {
    return picture && !Base.owner_before(picture) && !picture.owner_before(Base);
  }
};

// The outcome of one picture GET.
struct TFetchedPicture {
  std::shared_ptr<TPictureObject> Picture; // null when it could not be had
  std::string Error;                       // a status error of the GET (loader errors: none)
  int LoadError = 0;                       // PictureLastError of a failed load
  // How the picture came: whole, unchanged (304), or as a delta with the rectangles it changed.
  enum class TWay { Whole, Unchanged, Delta } Way = TWay::Whole;
  TPictureChange Change; // for Unchanged and Delta
};

// What a picture answer said: its status and the headers the extensions read.
struct TPictureAnswerHead {
  int Status = 0;
  std::string Tag;
  std::string ContentType;
  bool Deltas = false; // the server's delta sign
};

class TPictureGet {
public:
  // The picture known from the server at baseUrl, if the last one loaded came from there.
  explicit TPictureGet(std::string baseUrl);

  // For the page request: the inline header with the known picture's ETag when its server makes
  // deltas; removed otherwise, so that the request is the plain one.
  void AddPageHeaders(THttpClient& client) const;
  // After the page answer (its body in answer): when the server answered the picture inline,
  // takes its bytes off the end of answer and keeps them for Load; false when it did not (the
  // picture is fetched as always).
  bool TakeInline(const THttpClient& client, std::string& answer);
  // The picture bytes TakeInline took (a delta; empty for an unchanged picture).
  const std::string& InlineBytes() const { return inlineBytes_; }

  // Sets "If-None-Match" when the known picture has an ETag, and the delta header when its
  // server makes deltas; removes both otherwise, so that the request is the plain one.
  void AddHeaders(THttpClient& client) const;

  // After the GET of url into localFile (closed): whether the answer's status is one this GET
  // can take (200, or 304 for the known picture). Keeps what the answer said for Load.
  bool Answered(const THttpClient& client);

  // Loads the picture the answer (the GET's, or the inline one) gives and keeps it as the known
  // one: the file; the known
  // picture again (304); or the known picture with the delta applied. For the last two the file
  // is rewritten to hold the picture (the known file, or a PNG of the new pixels), so that it can
  // be saved. A delta that does not apply is reported on standard output and the whole picture
  // is fetched again with client, without the extension headers. decoded: the whole picture of
  // the answer, when it was decoded already as it arrived.
  // loader: how a whole picture is read from its file (empty: TPictureObject::LoadFromFile).
  TFetchedPicture Load(THttpClient& client, const std::string& url, const std::string& localFile,
                       std::shared_ptr<TPictureObject> decoded = nullptr,
                       const TPictureLoader& loader = {});

private:
  // Loads a whole picture from localFile (or takes decoded); it becomes the known one when the
  // server gave a tag.
  TFetchedPicture LoadWhole(const std::string& localFile, const std::string& tag, bool deltas,
                            std::shared_ptr<TPictureObject> decoded, const TPictureLoader& loader);

  std::shared_ptr<TPictureObject> WholeKnown() const;

  std::string baseUrl_;
  std::shared_ptr<const struct TKnownPicture> known_; // as it stood when the GET began
  TPictureAnswerHead head_;
  std::string inlineBytes_;
};

// Forgets the known picture (tests; the next GET is the plain one).
void ForgetKnownPicture();

} // namespace orvani
