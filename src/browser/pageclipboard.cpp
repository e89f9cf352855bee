// Text exchange between the server's browser and the clipboard: the server's selected text or
// its clipboard fetched into the local clipboard, and local clipboard text sent to the page (or
// put into the URL field when it is an address and that field is active).
#include "browser/pageinput.h"

#include <iostream>
#include <sstream>

#include "app/session.h"
#include "platform/clipboardhelper.h"
#include "platform/net/httpclient.h"
#include "platform/os/codepage.h"
#include "platform/os/requesters.h"
#include "protocol/getfile.h"
#include "protocol/pageanswer.h"
#include "protocol/requesturls.h"
#include "protocol/wrpwire.h"

namespace orvani {

namespace {

constexpr int kClipboardUnit = 0;
// A clipboard answer is the text in quotation marks: shorter than this holds no text.
constexpr std::size_t kShortestClipAnswer = 3;
// The server's selected text or clipboard: past this it is refused rather than held.
constexpr int64_t kMaxClipboardAnswerBytes = 16 << 20;

bool StartsWithAddress(const std::string& text) {
  std::string head = text.substr(0, 8);
  for (char& c : head) {
    if (c >= 'A' && c <= 'Z') {
      c = static_cast<char>(c - 'A' + 'a');
    }
  }
  return head.starts_with("http://") || head.starts_with("https://");
}

} // namespace

std::string PasteQuestion(const std::string& clip) {
  const std::string preview =
      clip.size() <= kPastePreviewLength ? clip : clip.substr(0, kPastePreviewLength) + "...";
  return "Send text \"" + preview + "\"  from clipboard to webpage?";
}

std::string FetchServerText(const std::string& url) {
  std::ostringstream body;
  try {
    GetFile(url, OrvaniServerToken, body, kMaxClipboardAnswerBytes);
  } catch (const THttpBodyTooLarge& e) {
    std::cout << "Clipboard text not fetched: the server's answer is larger than "
              << e.Limit() / (1 << 20) << " MiB" << std::endl;
    return {};
  } catch (const THttpError& e) {
    std::cout << "Clipboard text not fetched: " << e.what() << std::endl;
  }
  return body.str();
}

void TPageInput::CopyTextEvent(int tag) {
  if (RequestInProgress()) {
    return;
  }
  const std::string url =
      tag == kCopyTextTag ? CopyTextUrl(OrvaniBaseURL) : ServerClipboardUrl(OrvaniBaseURL);
  const std::string answer = FetchServerText(url);
  if (answer.size() < kShortestClipAnswer) {
    ShowMessage("No Text recieved");
    return;
  }
  const std::string text = ClipboardAnswerText(answer);
  if (text.empty()) {
    return;
  }
  if (PutTextToClip(kClipboardUnit, text)) {
    ShowMessage("Text copied to clipboard");
  } else {
    ShowMessage("Text could not be put on the clipboard");
  }
}

void TPageInput::PasteTextEvent() {
  const std::string clip = GetTextFromClip(kClipboardUnit);
  if (clip.empty()) {
    ShowMessage("Clipboard is empty");
    return;
  }
  if (UrlFieldActive() && StartsWithAddress(clip)) {
    SetUrlFieldText(clip);
    return;
  }
  if (AskQuestion("Send Text?", PasteQuestion(clip), {"Yes", "No"}) == 1) {
    SendPageInput(TPageAsk::Form(wire::kTextField, SystemToUtf8(clip), ""));
  }
}

} // namespace orvani
