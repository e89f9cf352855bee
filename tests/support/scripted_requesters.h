// A requester handler for tests: it records every requester the program puts up and answers from
// a script, so a test can check what the user would have been asked.
#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/os/requesters.h"

namespace orvani::test {

struct TAskedRequester {
  enum class TKind { Request, File };
  TKind Kind = TKind::Request;
  std::string Title;
  std::string Text;
  std::vector<std::string> Buttons;
  TFileRequest File; // for a file requester
};

class TScriptedRequesters : public TRequesterHandler {
public:
  // Installs itself as the program's requester handler; the destructor removes it again.
  TScriptedRequesters();
  ~TScriptedRequesters() override;
  TScriptedRequesters(const TScriptedRequesters&) = delete;
  TScriptedRequesters& operator=(const TScriptedRequesters&) = delete;

  // Answers for the next requesters with more than one button, in order (as Request counts).
  // A requester with a single button needs no answer: it always gives 0.
  void AnswerButtons(std::vector<int> answers);
  // Answers for the next file requesters, in order; nothing stands for cancel.
  void AnswerFiles(std::vector<std::optional<std::string>> answers);

  const std::vector<TAskedRequester>& Asked() const { return asked_; }
  // The texts of all message boxes and questions, in order.
  std::vector<std::string> Texts() const;
  // Answers that were scripted but never asked for.
  size_t UnusedAnswers() const { return buttons_.size() + files_.size(); }

  // Runs while each message box or question is up, as the time the user takes to answer.
  std::function<void()> WhileShown;

  int Request(const std::string& title, const std::string& text,
              const std::vector<std::string>& buttons) override;
  std::optional<std::string> RequestFile(const TFileRequest& request) override;

private:
  std::vector<TAskedRequester> asked_;
  std::deque<int> buttons_;
  std::deque<std::optional<std::string>> files_;
};

} // namespace orvani::test
