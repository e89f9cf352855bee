// Scripted requesters: record, then answer from the script; a requester nobody scripted an answer
// for fails the running test.
#include "support/scripted_requesters.h"

#include <gtest/gtest.h>

namespace orvani::test {

TScriptedRequesters::TScriptedRequesters() {
  SetRequesterHandler(this);
}

TScriptedRequesters::~TScriptedRequesters() {
  // Leaves no handler installed, not the one that was there before, so two of these objects should
  // not be nested.
  SetRequesterHandler(nullptr);
}

void TScriptedRequesters::AnswerButtons(std::vector<int> answers) {
  // Appends, so answers from several calls are used one after another.
  buttons_.insert(buttons_.end(), answers.begin(), answers.end());
}

void TScriptedRequesters::AnswerFiles(std::vector<std::optional<std::string>> answers) {
  files_.insert(files_.end(), answers.begin(), answers.end());
}

std::vector<std::string> TScriptedRequesters::Texts() const {
  std::vector<std::string> texts;
  for (const TAskedRequester& asked : asked_) {
    if (asked.Kind == TAskedRequester::TKind::Request) {
      texts.push_back(asked.Text);
    }
  }
  return texts;
}

int TScriptedRequesters::Request(const std::string& title, const std::string& text,
                                 const std::vector<std::string>& buttons) {
  // Recorded before WhileShown runs, so the callback already finds this requester in Asked().
  asked_.push_back({TAskedRequester::TKind::Request, title, text, buttons, {}});
  if (WhileShown) {
    WhileShown();
  }
  // Returns before the script is touched, so a plain message between two questions does not use up
  // an answer.
  if (buttons.size() <= 1) {
    return 0;
  }
  if (buttons_.empty()) {
    // ADD_FAILURE marks the test as failed but lets it go on, so a value must still be returned.
    ADD_FAILURE() << "unscripted question \"" << text << "\"";
    return 0;
  }
  const int answer = buttons_.front();
  buttons_.pop_front();
  return answer;
}

std::optional<std::string> TScriptedRequesters::RequestFile(const TFileRequest& request) {
  // The empty text is never listed by Texts(), which skips file requesters. WhileShown is not run
  // here.
  asked_.push_back({TAskedRequester::TKind::File, request.Title, "", {}, request});
  if (files_.empty()) {
    ADD_FAILURE() << "unscripted file requester \"" << request.Title << "\"";
    return std::nullopt;
  }
  auto answer = files_.front();
  files_.pop_front();
  return answer;
}

} // namespace orvani::test
