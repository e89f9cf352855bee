// The installed requester handler and the convenience calls over it.
#include "platform/os/requesters.h"

#include <stdexcept>

namespace orvani {

namespace {
// Null until SetRequesterHandler is called. A plain pointer without a lock, so it relies on all
// calls coming from one thread.
TRequesterHandler* installedHandler = nullptr;
} // namespace

void SetRequesterHandler(TRequesterHandler* handler) {
  installedHandler = handler;
}

TRequesterHandler& Requesters() {
  if (!installedHandler) {
    throw std::logic_error("no requester handler installed");
  }
  return *installedHandler;
}

void ShowMessage(const std::string& text) {
  if (!installedHandler) {
    throw std::logic_error("no requester handler installed to show: " + text);
  }
  installedHandler->Request("Message", text, {"_OK"});
}

int AskQuestion(const std::string& title, const std::string& text,
                const std::vector<std::string>& labels) {
  return Requesters().Request(title, text, labels);
}

std::optional<std::string> RequestFile(const TFileRequest& request) {
  return Requesters().RequestFile(request);
}

namespace {

// Expands the alternatives of pattern[pos...] up to the closing character `stop` (0 for the end)
// into globs, returning where it stopped.
size_t ExpandPattern(const std::string& pattern, size_t pos, char stop,
                     std::vector<std::string>& out) {
  // Starts with one empty glob, not with none, so that the steps below have something to extend;
  // an empty alternative thus counts too: "(a|)b" gives "ab" and "b".
  std::vector<std::string> current{""}; // the globs of the alternative being read
  std::vector<std::string> done;        // globs of alternatives already finished
  while (pos < pattern.size() && pattern[pos] != stop) {
    const char c = pattern[pos];
    // At the top level stop is 0 and "|" is an ordinary character; it separates alternatives only
    // inside parentheses.
    if (c == '|' && stop != 0) {
      done.insert(done.end(), current.begin(), current.end());
      current = {""};
      ++pos;
    } else if (c == '(') {
      std::vector<std::string> inner;
      // The inner call returns at the matching ")" or, when that is missing, at the end of the
      // pattern.
      pos = ExpandPattern(pattern, pos + 1, ')', inner);
      if (pos < pattern.size()) {
        ++pos; // the ')'
      }
      std::vector<std::string> joined;
      // Each glob so far is combined with each inner one, so groups multiply: "(a|b)(c|d)" gives
      // "ac", "ad", "bc", "bd".
      for (const std::string& head : current) {
        for (const std::string& tail : inner) {
          joined.push_back(head + tail);
        }
      }
      current = std::move(joined);
    } else {
      std::string piece(1, c);
      // Only the pair "#?" turns into "*"; a "#" or "?" by itself is copied. The extra step here
      // skips the "#", the common one below the "?".
      if (c == '#' && pos + 1 < pattern.size() && pattern[pos + 1] == '?') {
        piece = "*";
        ++pos;
      }
      for (std::string& glob : current) {
        glob += piece;
      }
      ++pos;
    }
  }
  // No "|" follows the last alternative, so it is added here.
  done.insert(done.end(), current.begin(), current.end());
  out.insert(out.end(), done.begin(), done.end());
  return pos;
}

} // namespace

std::vector<std::string> PatternToGlobs(const std::string& pattern) {
  std::vector<std::string> globs;
  ExpandPattern(pattern, 0, 0, globs);
  if (globs.size() == 1 && globs.front().empty()) {
    globs.front() = "*";
  }
  return globs;
}

} // namespace orvani
