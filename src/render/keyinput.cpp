/*
 * Turns a key name or typed text into the JSON of key down and key up events. Typed text is cut
 * into UTF-8 sequences, each with its own pair of events; a line end goes through the key table
 * instead, so Enter typed and Enter pressed by name give the same events.
 */
#include "render/keyinput.h"

#include <algorithm>

namespace orvani::render {

namespace {

struct TKeyCode {
  const char* Key;
  int Code;
  const char* Text; // what the key types, "" for none
};

constexpr TKeyCode kKeys[] = {{"Enter", 13, "\r"},   {"Backspace", 8, ""},  {"ArrowUp", 38, ""},
                              {"ArrowDown", 40, ""}, {"ArrowLeft", 37, ""}, {"ArrowRight", 39, ""}};

// The UTF-8 sequences of text, one per character (a broken byte stands for itself).
std::vector<std::string> Characters(const std::string& utf8) {
  std::vector<std::string> out;
  for (size_t i = 0; i < utf8.size();) {
    const unsigned char c = static_cast<unsigned char>(utf8[i]);
    // The lead byte tells the length: 0xE2 shifted right by 4 is 14, so three bytes; a stray 0x82
    // fits no pattern and counts as one.
    size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
    // A sequence cut short by the end of the text takes only the bytes left.
    n = std::min(n, utf8.size() - i);
    out.push_back(utf8.substr(i, n));
    i += n;
  }
  return out;
}

} // namespace

std::vector<TJson> KeyEvents(const std::string& key) {
  const auto* code = std::find_if(std::begin(kKeys), std::end(kKeys),
                                  [&](const TKeyCode& k) { return key == k.Key; });
  if (code == std::end(kKeys)) {
    return {};
  }
  // Enter carries text and goes down as keyDown; Backspace and the arrows have none and go down as
  // rawKeyDown.
  TJson down = {{"type", *code->Text ? "keyDown" : "rawKeyDown"},
                {"key", code->Key},
                {"code", code->Key},
                {"windowsVirtualKeyCode", code->Code},
                {"nativeVirtualKeyCode", code->Code}};
  if (*code->Text) {
    down["text"] = code->Text;
    down["unmodifiedText"] = code->Text;
  }
  return {down,
          {{"type", "keyUp"},
           {"key", code->Key},
           {"code", code->Key},
           {"windowsVirtualKeyCode", code->Code},
           {"nativeVirtualKeyCode", code->Code}}};
}

std::vector<TJson> TypingEvents(const std::string& utf8) {
  std::vector<TJson> events;
  for (const std::string& ch : Characters(utf8)) {
    if (ch == "\n" || ch == "\r") {
      for (TJson& e : KeyEvents("Enter")) {
        events.push_back(std::move(e));
      }
      continue;
    }
    events.push_back({{"type", "keyDown"}, {"key", ch}, {"text", ch}, {"unmodifiedText", ch}});
    events.push_back({{"type", "keyUp"}, {"key", ch}});
  }
  return events;
}

} // namespace orvani::render
