#include "protocol/networkthread.h"

#include <exception>
#include <iostream>
#include <sstream>

#include "app/session.h"
#include "app/socketcheck.h"
#include "protocol/fetchstatus.h"
#include "protocol/getfile.h"
#include "protocol/linkspeed.h"
#include "protocol/pageanswer.h"
#include "protocol/requesturls.h"

namespace orvani {

namespace {

// A new request stops the fetch it replaces and looks every kSupersedePollMs whether it has
// ended; past kSupersededWaitMs the old fetch is left to release itself, so that a server that
// does not let go cannot hold the window longer than that.
constexpr uint32_t kSupersedePollMs = 25;
constexpr int64_t kSupersededWaitMs = 10000;

} // namespace

TNetworkThread::TNetworkThread(std::unique_ptr<TPageData> rec, uint64_t number,
                               TPageReceiver receiver, TPictureArriving arriving,
                               TPictureLoader loader)
    : receiver_(std::move(receiver)), arriving_(std::move(arriving)), baseUrl_(OrvaniBaseURL),
      token_(OrvaniServerToken), loader_(std::move(loader)) {
  result_.Request = number;
  result_.Page = std::move(rec);
}

// A thread is deleted after it has finished, or by itself; waiting here covers any other owner.
TNetworkThread::~TNetworkThread() {
  WaitFor();
}

THttpClient& TNetworkThread::Client() {
  std::lock_guard<std::mutex> lock(clientMutex_);
  return *client_;
}

void TNetworkThread::StopThread() {
  Stopped = true;
  std::lock_guard<std::mutex> lock(clientMutex_);
  if (client_) {
    client_->Terminate();
  }
}

void TNetworkThread::Execute() {
  result_.ErrorText.clear();
  result_.Success = false;
  {
    std::lock_guard<std::mutex> lock(clientMutex_);
    client_ = std::make_unique<THttpClient>();
    if (Stopped) {
      client_->Terminate();
    }
  }
  std::string answer;
  RunRequest(answer);
  answer.clear();
  answer.shrink_to_fit();
  // A failed request gives the window nothing to show; what it took is not kept for it.
  if (!result_.Success) {
    result_.Stopped = Stopped;
    ReleaseFailedRequest(*result_.Page);
  }
  Deliver();
  // A record the receiver did not keep (or a result never delivered) takes its file along.
  if (result_.Page) {
    ReleaseFailedRequest(*result_.Page);
  }
  {
    std::lock_guard<std::mutex> lock(clientMutex_);
    client_.reset();
  }
  Terminate();
}

// Steps of one request up to the delivery; every return leads to the delivery.
void TNetworkThread::RunRequest(std::string& answer) {
  std::string& ErrorText = result_.ErrorText;
  const TPageData& rec = *result_.Page;
  // Each worker makes sure it can open a socket of its own before it goes on the network.
  if (!ProbeIPv4Sockets().OpenedV4) {
    ErrorText = "No Network connection";
    return;
  }
  THttpClient& client = Client();
  client.AllowRedirects = true;
  SetWrpHeaders(client, token_);
  LinkMeter().AddHeader(client, baseUrl_);               // only towards a server that asked for it
  pictureGet_ = std::make_unique<TPictureGet>(baseUrl_); // an unchanged picture or a delta
  pictureGet_->AddPageHeaders(client);
  client.MaxBodyBytes = kMaxAnswerBytes;
  try {
    SetStatus(10, "Loading Page");
    std::ostringstream body;
    if (!rec.IsPosRequest) {
      client.Post(baseUrl_, kFormContentType, BuildFormBody(rec.FormSettings), body);
    } else {
      client.Get(ClickRequestUrl(baseUrl_, rec.MapPath, rec.X1, rec.Y1, rec.X2, rec.Y2), body);
    }
    if (client.ResponseStatusCode() != 200) {
      ErrorText = "Error to contact Server: " + client.ResponseStatusText() + "(" +
                  std::to_string(client.ResponseStatusCode()) + ")";
      return;
    }
    answer = std::move(body).str();
    inlinePicture_ = pictureGet_->TakeInline(client, answer);
    answered_ = true;
  } catch (const THttpBodyTooLarge& e) {
    ErrorText = "The server's answer is larger than " + std::to_string(e.Limit() >> 20) +
                " MiB: the page was not read";
    return;
  } catch (const std::exception& e) {
    // The aborted transfer of a stop is what the user asked for, not an error to show.
    ErrorText = Stopped ? std::string() : e.what();
    return;
  }

  if (Stopped) {
    return;
  }
  SetStatus(33, "Parse HTML");
  if (!GoesToDecoder(answer)) {
    ErrorText = ServerErrorText(answer);
    return;
  }
  try {
    if (ImageFromMem(answer) && !Stopped) {
      result_.Success = true;
    }
  } catch (const std::exception& e) {
    // The window shows only "Loading error" (with whatever text was set before); the reason
    // goes to standard output.
    std::cout << "Error loading page picture: " << e.what() << std::endl;
  }
}

void TNetworkThread::Deliver() {
  if (superseded_) {
    return;
  }
  delivering_ = true;
  Synchronize([this] { FireThreadEvent(); });
}

void TNetworkThread::FireThreadEvent() {
  if (!superseded_ && receiver_) {
    receiver_(result_);
  }
}

TFetchSlot::~TFetchSlot() {
  FreeNetworkThread();
}

void TFetchSlot::StartNetworkThread(std::unique_ptr<TPageData> rec, uint64_t number,
                                    TPageReceiver receiver, TPictureArriving arriving) {
  if (TNetworkThread* previous = current_) {
    current_ = nullptr;
    if (!previous->Finished()) {
      previous->Supersede();
      previous->StopThread();
      // A thread that already waits for the GUI thread cannot end while this one waits here;
      // its result is not wanted any more, so it is left to release itself.
      uint32_t firstLook = GetTickCount();
      while (!previous->Finished() && !previous->Delivering()) {
        SleepMs(kSupersedePollMs);
        // A wrapped counter gives a negative difference: then the wait goes on.
        if (TickDiff(firstLook, GetTickCount()) > kSupersededWaitMs) {
          break;
        }
      }
    }
    if (previous->Finished()) {
      delete previous;
    } else {
      previous->SetFreeOnTerminate();
    }
  }
  ThreadStartTime = GetTickCount();
  SetStatus(0, "Loading Page");
  current_ = new TNetworkThread(std::move(rec), number, std::move(receiver), std::move(arriving),
                                PictureLoader);
  current_->Start();
}

void TFetchSlot::StopNetworkThread() {
  if (current_) {
    current_->StopThread();
  }
}

bool TFetchSlot::IsNetworkThreadRunning() const {
  return current_ && !current_->Finished();
}

bool TFetchSlot::IsNetworkThreadFetching() const {
  return current_ && !current_->Finished() && !current_->Delivering();
}

bool TFetchSlot::IsNetworkThreadPastTheAnswer() const {
  return IsNetworkThreadFetching() && current_->Answered();
}

void TFetchSlot::FreeNetworkThread() {
  TNetworkThread* thread = current_;
  if (!thread) {
    return;
  }
  current_ = nullptr;
  thread->StopThread();
  thread->WaitFor(); // runs the GUI queue meanwhile, so a delivery in progress can finish
  delete thread;
}

} // namespace orvani
