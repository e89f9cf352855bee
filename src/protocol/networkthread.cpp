#include "protocol/networkthread.h"

#include <exception>
#include <iostream>
#include <sstream>

#include "app/session.h"
#include "app/socketcheck.h"
#include "protocol/fetchstatus.h"
#include "protocol/getfile.h"
#include "protocol/pageanswer.h"
#include "protocol/requesturls.h"

namespace orvani {

std::function<void(TNetworkThread& thread)> OnThreadEvent;

namespace {

TNetworkThread* CurrentThread = nullptr; // GUI thread only

constexpr uint32_t kStopPollMs = 25;
constexpr int64_t kStopWaitMs = 10000;

} // namespace

TNetworkThread::TNetworkThread(TPageData* rec)
    : PageData(rec), baseUrl_(OrvaniBaseURL), token_(OrvaniServerToken) {}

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
  ErrorText.clear();
  Success = false;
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
  if (!Success) {
    ReleaseFailedRequest(*PageData);
  }
  Deliver();
  {
    std::lock_guard<std::mutex> lock(clientMutex_);
    client_.reset();
  }
  Terminate();
}

// Steps of one request up to the delivery; every return leads to the delivery.
void TNetworkThread::RunRequest(std::string& answer) {
  // Each worker makes sure it can open a socket of its own before it goes on the network.
  if (!ProbeIPv4Sockets().OpenedV4) {
    ErrorText = "No Network connection";
    return;
  }
  THttpClient& client = Client();
  client.AllowRedirects = true;
  SetWrpHeaders(client, token_);
  client.MaxBodyBytes = kMaxAnswerBytes;
  try {
    SetStatus(10, "Loading Page");
    std::ostringstream body;
    if (!PageData->IsPosRequest) {
      client.Post(baseUrl_, kFormContentType, BuildFormBody(PageData->FormSettings), body);
    } else {
      client.Get(ClickRequestUrl(baseUrl_, PageData->MapPath, PageData->X1, PageData->Y1,
                                 PageData->X2, PageData->Y2),
                 body);
    }
    if (client.ResponseStatusCode() != 200) {
      ErrorText = "Error to contact Server: " + client.ResponseStatusText() + "(" +
                  std::to_string(client.ResponseStatusCode()) + ")";
      return;
    }
    answer = std::move(body).str();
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
      Success = true;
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
  if (!superseded_ && OnThreadEvent) {
    OnThreadEvent(*this);
  }
}

void StartNetworkThread(TPageData* rec) {
  if (TNetworkThread* previous = CurrentThread) {
    CurrentThread = nullptr;
    if (!previous->Finished()) {
      previous->Supersede();
      previous->StopThread();
      // A thread that already waits for the GUI thread cannot end while this one waits here;
      // its result is not wanted any more, so it is left to release itself.
      uint32_t firstLook = GetTickCount();
      while (!previous->Finished() && !previous->Delivering()) {
        SleepMs(kStopPollMs);
        // A wrapped counter gives a negative difference: then the wait goes on.
        if (TickDiff(firstLook, GetTickCount()) > kStopWaitMs) {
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
  CurrentThread = new TNetworkThread(rec);
  CurrentThread->Start();
}

void StopNetworkThread() {
  if (CurrentThread) {
    CurrentThread->StopThread();
  }
}

bool IsNetworkThreadRunning() {
  return CurrentThread && !CurrentThread->Finished();
}

bool IsNetworkThreadFetching() {
  return CurrentThread && !CurrentThread->Finished() && !CurrentThread->Delivering();
}

void FreeNetworkThread() {
  TNetworkThread* thread = CurrentThread;
  if (!thread) {
    return;
  }
  CurrentThread = nullptr;
  thread->StopThread();
  thread->WaitFor(); // runs the GUI queue meanwhile, so a delivery in progress can finish
  delete thread;
}

} // namespace orvani
