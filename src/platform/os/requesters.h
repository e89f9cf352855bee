// Requesters: message boxes, question boxes and file requesters. Every requester of the program
// goes through the one handler installed here, so that tests can see what was asked and answer
// it. Texts are byte strings in the system code page. An underscore in a button label marks the
// letter that follows it as the button's shortcut. All calls are made in the GUI thread.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace orvani {

// What a file requester asks for.
struct TFileRequest {
  std::string Title;
  std::string Drawer;         // initial drawer; empty: the current one
  std::string Name;           // initial file name
  std::string Pattern = "#?"; // names shown: "#?" every name, "#?.png" those ending so, ...
  bool SaveMode = false;      // the name may be one that does not exist yet
  bool DrawersOnly = false;   // only a drawer can be chosen; the result is the drawer
};

class TRequesterHandler {
public:
  virtual ~TRequesterHandler() = default;

  // Shows text with the given buttons, left to right, and waits for one to be pressed. The
  // result counts the buttons from 1 at the left, except that the rightmost gives 0; closing the
  // requester without a choice also gives 0. With one button the result is always 0.
  virtual int Request(const std::string& title, const std::string& text,
                      const std::vector<std::string>& buttons) = 0;

  // Asks for a file (or drawer). The full path chosen, or nothing when cancelled.
  virtual std::optional<std::string> RequestFile(const TFileRequest& request) = 0;
};

// Installs the handler that every requester goes through (not owned; it must outlive its use).
// Null removes it.
void SetRequesterHandler(TRequesterHandler* handler);
// The installed handler. Using a requester without one is a programming error: it raises
// std::logic_error (ShowMessage names the text that could not be shown).
TRequesterHandler& Requesters();

// A message box: title "Message", the one button "_OK".
void ShowMessage(const std::string& text);
// A question box with the buttons of labels left to right ({"Yes", "No"}); the result as Request
// gives it (1 for the leftmost, ..., 0 for the rightmost).
int AskQuestion(const std::string& title, const std::string& text,
                const std::vector<std::string>& labels);
// A file requester.
std::optional<std::string> RequestFile(const TFileRequest& request);

// The file-name patterns of a requester pattern, for toolkits that take shell patterns: "#?" (any
// run of characters) becomes "*", "?" stays one character, and alternatives "(a|b)" give one
// pattern each: "#?.(png|jpg)" gives {"*.png", "*.jpg"}. An empty pattern stands for every name.
std::vector<std::string> PatternToGlobs(const std::string& pattern);

} // namespace orvani
