// The fetch thread of one page request (TNetworkThread) and the slot that keeps the current one
// (TFetchSlot): the thread posts the form or sends the click, reads the answer, downloads and
// loads the picture, and hands one result value whole to its receiver through the GUI call queue.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "platform/net/httpclient.h"
#include "platform/os/threads.h"
#include "protocol/pagedata.h"
#include "protocol/picturefetch.h"

namespace orvani {

// The largest page answer read. A rendering server's page description is a few kilobytes; past
// this the request fails with a clear error instead of holding whatever the server sends.
inline constexpr int64_t kMaxAnswerBytes = 4 << 20;

// What a failed request leaves: its picture object, drawing handle and picture file are released
// at once, and the answer's texts with them. The record itself stays with its owner.
void ReleaseFailedRequest(TPageData& rec);

// What one page request gives back. The fetch thread fills it alone and hands it over whole once
// it has ended its work; nothing of it is shared while the thread runs.
struct TPageResult {
  uint64_t Request = 0; // the number its starter gave the request
  bool Success = false;
  bool Stopped = false; // the request failed because it was asked to stop
  std::string ErrorText;
  std::string WRPVersionText;
  std::string ServerVersionText;
  std::string DownloadLink; // the download the answer offers, and its content type
  std::string DownloadMime;
  // The request's record, filled with the answer (URL, title, map path, picture). A failed
  // request's record holds no picture any more (ReleaseFailedRequest).
  std::unique_ptr<TPageData> Page;
  // When the picture was built on the one the client had: what it changed of that one.
  TPictureChange PictureChange;
};

// Runs in the GUI thread with the result. It takes Page out to keep it; a record left in the
// result is released when the delivery returns (its picture file deleted).
using TPageReceiver = std::function<void(TPageResult& result)>;

// Runs in the GUI thread, while the fetch thread waits, once the answer's picture has arrived
// whole and is about to be decoded: the moment the page shown may give up what of it is off
// screen, so that the new picture's pixels do not come on top of a whole second page.
using TPictureArriving = std::function<void()>;

class TNetworkThread : public TThread {
public:
  // rec: the request (form fields, or a click's positions and map path), owned by the thread
  // from now on. The server's base URL and token are taken now, in the GUI thread.
  TNetworkThread(std::unique_ptr<TPageData> rec, uint64_t number, TPageReceiver receiver,
                 TPictureArriving arriving = {}, TPictureLoader loader = {});
  ~TNetworkThread() override;

  // GUI thread: sets Stopped and aborts the transfer in progress, if any.
  void StopThread();
  // GUI thread: the starter has started a newer request, so this one's result is no longer
  // wanted and is not delivered.
  void Supersede() { superseded_ = true; }
  // The thread has handed its result to the GUI queue and waits for it to run.
  bool Delivering() const { return delivering_.load(); }
  // The server's page answer has arrived: what remains is the picture's download and decoding.
  bool Answered() const { return answered_.load(); }

  std::atomic<bool> Stopped{false};

protected:
  void Execute() override;

private:
  void RunRequest(std::string& answer);
  // The decoder: reads the HTML answer into the record and the result, then downloads the page
  // picture (DownloadPicture) and loads it (LoadPicture). True when the picture was loaded
  // completely and the thread was not asked to stop.
  bool ImageFromMem(const std::string& answer);
  // Fetches the picture at picturePath into a new temporary file named in the record.
  bool DownloadPicture(const std::string& picturePath);
  bool LoadPicture();
  void Deliver();
  void FireThreadEvent();
  THttpClient& Client();

  TPageResult result_;
  TPageReceiver receiver_;
  TPictureArriving arriving_;
  // The picture GET between DownloadPicture and LoadPicture: what it asked, and the picture when
  // it was decoded as it arrived.
  std::unique_ptr<TPictureGet> pictureGet_;
  bool inlinePicture_ = false; // the page answer carried the picture
  std::string pictureUrl_;
  std::shared_ptr<TPictureObject> streamed_;
  std::string baseUrl_;
  std::string token_;
  std::mutex clientMutex_; // guards client_ against StopThread from the GUI thread
  std::unique_ptr<THttpClient> client_;
  std::atomic<bool> superseded_{false};
  std::atomic<bool> delivering_{false};
  std::atomic<bool> answered_{false};
  TPictureLoader loader_;
};

// The one current fetch thread of a page cycle; GUI thread only. A fetch still running when the
// next one starts is stopped and waited for (25 ms polls, at most 10000 ms); one that does not
// end in time, or is delivering its result already, releases itself when it ends and delivers
// nothing.
class TFetchSlot {
public:
  TFetchSlot() = default;
  // Stops the current fetch and waits for it (FreeNetworkThread).
  ~TFetchSlot();
  TFetchSlot(const TFetchSlot&) = delete;
  TFetchSlot& operator=(const TFetchSlot&) = delete;

  // Starts the fetch of a prepared record (form or click request); its result goes to receiver.
  void StartNetworkThread(std::unique_ptr<TPageData> rec, uint64_t number, TPageReceiver receiver,
                          TPictureArriving arriving = {});
  // Asks the current fetch, if any, to stop.
  void StopNetworkThread();
  // A fetch thread exists and has not finished.
  bool IsNetworkThreadRunning() const;
  // A fetch thread exists that is still at work: it has neither finished nor handed its result
  // to the GUI thread (a result being delivered means the fetch itself has ended).
  bool IsNetworkThreadFetching() const;
  // A fetch still at work has its page answer already: the server's browser is done with it.
  bool IsNetworkThreadPastTheAnswer() const;
  // Stops the current fetch, waits for it (running the GUI queue meanwhile) and releases it.
  void FreeNetworkThread();

  // How the fetches started from now on load their pictures.
  TPictureLoader PictureLoader;

private:
  TNetworkThread* current_ = nullptr;
};

} // namespace orvani
