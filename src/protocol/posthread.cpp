/*
 * Turns pointer positions from the GUI thread into link lookups on a background thread and hands
 * each link found back to the GUI thread. NewPosThread stores the newest position and wakes the
 * thread; Execute copies it out, and LookUp sends the request, parses the answer and delivers it
 * through Synchronize. positionLock_ guards the position and map path, clientMutex_ the request
 * that TerminatedSet may have to stop.
 */
#include "protocol/posthread.h"

#include <exception>
#include <iostream>
#include <sstream>

#include "app/session.h"
#include "protocol/getfile.h"
#include "protocol/posanswer.h"
#include "protocol/requesturls.h"

namespace orvani {

std::function<void(const std::string& link, const TRect& rect)> OnGotPosition;

namespace {

TPosThread* PosThread = nullptr; // GUI thread only

} // namespace

TPosThread::TPosThread(std::string baseUrl, std::string token)
    : BaseURL(std::move(baseUrl)), Token(std::move(token)) {}

TPosThread::~TPosThread() {
  // Stopped here, while wakeUp_, client_ and the TerminatedSet override still exist; by the time
  // the base destructor runs they are gone.
  Terminate();
  WaitFor();
}

void TPosThread::SetMousePos(TPoint point, const std::string& mapPath) {
  {
    std::lock_guard<std::mutex> lock(positionLock_);
    mousePos_ = point;
    mapPath_ = mapPath;
  }
  wakeUp_.SetEvent();
}

TPoint TPosThread::GetMousePos() {
  std::lock_guard<std::mutex> lock(positionLock_);
  return mousePos_;
}

void TPosThread::TerminatedSet() {
  wakeUp_.SetEvent();
  std::lock_guard<std::mutex> lock(clientMutex_);
  if (client_) {
    client_->Terminate();
  }
}

void TPosThread::Execute() {
  while (!Terminated()) {
    wakeUp_.WaitFor(TEvent::kInfinite);
    if (Terminated()) {
      break;
    }
    TPoint point;
    std::string mapPath;
    {
      std::lock_guard<std::mutex> lock(positionLock_);
      point = mousePos_;
      mapPath = mapPath_;
    }
    LookUp(point, mapPath);
  }
}

void TPosThread::LookUp(TPoint point, const std::string& mapPath) {
  std::ostringstream answer;
  bool fetched = false;
  try {
    {
      std::lock_guard<std::mutex> lock(clientMutex_);
      client_ = std::make_unique<THttpClient>();
      // A link and its rectangle: a lookup answer past this size is no answer.
      client_->MaxBodyBytes = kMaxPosAnswerBytes;
      // A termination asked for before client_ existed found nothing to stop in TerminatedSet, so
      // it is passed on here.
      if (Terminated()) {
        client_->Terminate();
      }
    }
    fetched =
        GetFileWith(*client_, PosLookupUrl(BaseURL, mapPath, point.X, point.Y), Token, answer);
  } catch (const std::exception& e) {
    std::cout << "\nException " << e.what() << std::endl;
  }
  {
    std::lock_guard<std::mutex> lock(clientMutex_);
    // Released under the lock, so TerminatedSet sees either a live client or none.
    client_.reset();
  }
  if (!fetched || Terminated()) {
    return;
  }
  if (std::optional<TPosAnswer> found = ParsePosAnswer(answer.str())) {
    Link = found->Link;
    LinkRect = found->LinkRect;
    Synchronize([this] { DoGetNewPos(); });
  }
}

void TPosThread::DoGetNewPos() {
  // Once termination is asked for, nobody waits for links any more.
  if (!Terminated() && OnGotPosition) {
    OnGotPosition(Link, LinkRect);
  }
}

void NewPosThread(TPoint point, const std::string& mapPath) {
  if (!PosThread) {
    PosThread = new TPosThread(OrvaniBaseURL, OrvaniServerToken);
    PosThread->Start();
  }
  PosThread->SetMousePos(point, mapPath);
}

void KillThread() {
  TPosThread* thread = PosThread;
  if (!thread) {
    return;
  }
  // Cleared before the wait: the GUI queue runs meanwhile, and a NewPosThread call from it must
  // start a new thread, not use the ending one.
  PosThread = nullptr;
  thread->Terminate();
  thread->WaitFor(); // runs the GUI queue meanwhile, so a delivery in progress can finish
  delete thread;
}

} // namespace orvani
