// Keys and typed text on the page: cursor keys as key requests, Return, the send-text bar and the
// long-text window, all sent as action fields of form requests for the page shown.
#include "browser/pageinput.h"

#include "platform/os/codepage.h"
#include "platform/os/requesters.h"
#include "protocol/wrpwire.h"
#include "settings/prefsunit.h"

namespace orvani {

namespace {

constexpr uint8_t kReturnChar = 13;
constexpr uint8_t kFirstPrintableChar = 32;

// What a printable key types: its text (a character of several bytes whole), else its byte.
std::string TypedText(const TKeyInfo& key) {
  return key.Text.empty() ? std::string(1, static_cast<char>(key.Char)) : key.Text;
}

} // namespace

std::optional<std::string> CursorKeyAction(uint16_t rawKey, bool shift) {
  switch (rawKey) {
  case kRawCursorUp:
    return shift ? wire::kPageUp : wire::kCursorUp;
  case kRawCursorDown:
    return shift ? wire::kPageDown : wire::kCursorDown;
  case kRawCursorRight:
    return wire::kCursorRight;
  case kRawCursorLeft:
    return wire::kCursorLeft;
  // Page Up and Page Down page as Shift with the cursor keys does.
  case kRawPageUp:
    return wire::kPageUp;
  case kRawPageDown:
    return wire::kPageDown;
  default:
    return std::nullopt;
  }
}

std::string LongTextQuestion(std::size_t byteCount) {
  return "You try to send a very long Text (" + std::to_string(byteCount) +
         " Chars) to the server\n"
         "This will take a long time, because the server will emulate the input as individual "
         "key events\n"
         "Do you really want to send this text?";
}

bool TPageInput::KeyDown(const TKeyInfo& key) {
  if (Prefs->GetSendKeysAsTyped()) {
    SendKeyAsTyped(key);
  } else {
    CollectKey(key);
  }
  return true;
}

// Every key goes to the page at once: characters as text, the named keys as actions.
void TPageInput::SendKeyAsTyped(const TKeyInfo& key) {
  if (key.Char == kReturnChar) {
    SendReturn();
  } else if (key.RawKey == kRawBackspace) {
    SendBackspace();
  } else if (key.Char == 0) {
    if (std::optional<std::string> action =
            CursorKeyAction(key.RawKey, (key.Qualifiers & kQualShift) != 0)) {
      SendPageInput(TPageAsk::Form(wire::kActionField, *action, ""));
    } else if (HomeEndAvailable && (key.RawKey == kRawHome || key.RawKey == kRawEnd)) {
      SendAction(key.RawKey == kRawHome ? wire::kHome : wire::kEnd);
    }
  } else if (key.Char >= kFirstPrintableChar) {
    // Tab, Escape and the other control characters fall through: ignored on the page.
    SendPageInput(TPageAsk::Form(wire::kTextField, SystemToUtf8(TypedText(key)), ""));
  }
}

// Characters collect in the send-text field, which Return then sends.
void TPageInput::CollectKey(const TKeyInfo& key) {
  if (key.Char == kReturnChar) {
    SendTextReturn();
  } else if (key.Char == 0) {
    if (std::optional<std::string> action =
            CursorKeyAction(key.RawKey, (key.Qualifiers & kQualShift) != 0)) {
      SendPageInput(TPageAsk::Form(wire::kActionField, *action, ""));
    }
  } else if (key.RawKey == kRawBackspace) {
    // Backspace deletes on the page itself when nothing waits in the send field.
    if (SendTextFieldText().empty()) {
      SendBackspace();
    }
  } else if (key.Char >= kFirstPrintableChar) {
    // Tab, Escape and the other control characters fall through: ignored on the page.
    SetSendTextFieldText(SendTextFieldText() + TypedText(key));
    ActivateSendTextField();
  }
}

bool TPageInput::SendAction(const char* action) {
  return SendPageInput(TPageAsk::Form(wire::kActionField, action, ""));
}

void TPageInput::SendText() {
  // The field keeps its text when nothing could be sent (no page shown yet), so nothing typed is
  // lost.
  if (SendPageInput(TPageAsk::Form(wire::kTextField, SystemToUtf8(SendTextFieldText()), ""))) {
    SetSendTextFieldText("");
  }
}

void TPageInput::SendTextReturn() {
  if (SendTextFieldText().empty()) {
    SendReturn();
  } else {
    SendText();
  }
}

void TPageInput::SendReturn() {
  SendAction(wire::kReturn);
}

void TPageInput::SendBackspace() {
  SendAction(wire::kBackspace);
}

void TPageInput::MoreTextClick() {
  ShowTextInputWin();
}

void TPageInput::LongTextEvent(const std::string& text) {
  if (text.size() > kLongTextLimit &&
      AskQuestion("Long text send", LongTextQuestion(text.size()), {"Yes", "No"}) != 1) {
    return;
  }
  SendPageInput(TPageAsk::Form(wire::kTextField, SystemToUtf8(text), ""));
}

} // namespace orvani
