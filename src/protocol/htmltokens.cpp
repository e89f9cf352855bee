#include "protocol/htmltokens.h"

namespace orvani {

namespace {

bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

bool IsAsciiLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

char LowerAscii(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Elements whose content is text up to their own end tag; the flag says whether character
// references count inside.
struct TRawTextElement {
  std::string_view Name;
  bool HasReferences;
};
constexpr TRawTextElement kRawTextElements[] = {
    {"title", true},    {"textarea", true},  {"script", false},
    {"style", false},   {"xmp", false},      {"iframe", false},
    {"noembed", false}, {"noframes", false}, {"plaintext", false},
};

} // namespace

bool SameHtmlName(std::string_view name, std::string_view lowerName) {
  if (name.size() != lowerName.size()) {
    return false;
  }
  for (size_t i = 0; i < name.size(); ++i) {
    if (LowerAscii(name[i]) != lowerName[i]) {
      return false;
    }
  }
  return true;
}

const THtmlAttribute* THtmlToken::Find(std::string_view lowerName) const {
  for (const THtmlAttribute& attribute : Attributes) {
    if (SameHtmlName(attribute.Name, lowerName)) { // the first of a name given twice counts
      return &attribute;
    }
  }
  return nullptr;
}

void THtmlTokenizer::SkipUntil(std::string_view what) {
  const size_t found = html_.find(what, pos_);
  pos_ = found == std::string_view::npos ? html_.size() : found + what.size();
}

// Text up to "</name" followed by a blank, "/" or ">" (any case), or to the end of the input.
void THtmlTokenizer::TakeRawText(THtmlToken& token) {
  const std::string_view name = rawTextEnd_;
  rawTextEnd_ = {};
  token.Kind = THtmlTokenKind::Text;
  token.TextHasReferences = rawTextHasReferences_;
  const size_t start = pos_;
  size_t end = html_.size();
  if (!SameHtmlName(name, "plaintext")) {
    for (size_t at = html_.find("</", start); at != std::string_view::npos;
         at = html_.find("</", at + 2)) {
      const size_t after = at + 2 + name.size();
      if (after <= html_.size() && SameHtmlName(html_.substr(at + 2, name.size()), name) &&
          (after == html_.size() || IsSpace(html_[after]) || html_[after] == '/' ||
           html_[after] == '>')) {
        end = at;
        break;
      }
    }
  }
  token.Text = html_.substr(start, end - start);
  pos_ = end;
}

void THtmlTokenizer::ReadAttributes(THtmlToken& token) {
  for (;;) {
    while (pos_ < html_.size() && (IsSpace(html_[pos_]) || html_[pos_] == '/')) {
      ++pos_;
    }
    if (pos_ >= html_.size() || html_[pos_] == '>') {
      return;
    }
    // A name runs to a blank, "/", ">" or "="; a "=" as its first character belongs to it.
    const size_t nameStart = pos_++;
    while (pos_ < html_.size() && !IsSpace(html_[pos_]) && html_[pos_] != '/' &&
           html_[pos_] != '>' && html_[pos_] != '=') {
      ++pos_;
    }
    THtmlAttribute attribute{html_.substr(nameStart, pos_ - nameStart), {}};
    size_t look = pos_;
    while (look < html_.size() && IsSpace(html_[look])) {
      ++look;
    }
    if (look < html_.size() && html_[look] == '=') {
      pos_ = look + 1;
      while (pos_ < html_.size() && IsSpace(html_[pos_])) {
        ++pos_;
      }
      if (pos_ < html_.size() && (html_[pos_] == '"' || html_[pos_] == '\'')) {
        const char quote = html_[pos_++];
        size_t close = html_.find(quote, pos_);
        if (close == std::string_view::npos) {
          close = html_.size();
        }
        attribute.RawValue = html_.substr(pos_, close - pos_);
        pos_ = close < html_.size() ? close + 1 : close;
      } else {
        const size_t valueStart = pos_;
        while (pos_ < html_.size() && !IsSpace(html_[pos_]) && html_[pos_] != '>') {
          ++pos_;
        }
        attribute.RawValue = html_.substr(valueStart, pos_ - valueStart);
      }
    }
    // A name given twice keeps its first value: Find returns the first.
    token.Attributes.push_back(attribute);
  }
}
// At "<" or "</" followed by a letter: reads the tag up to and including its ">".
bool THtmlTokenizer::ReadTag(THtmlToken& token, bool endTag) {
  token.Kind = endTag ? THtmlTokenKind::EndTag : THtmlTokenKind::StartTag;
  pos_ += endTag ? 2 : 1;
  const size_t nameStart = pos_;
  while (pos_ < html_.size() && !IsSpace(html_[pos_]) && html_[pos_] != '/' && html_[pos_] != '>') {
    ++pos_;
  }
  token.Name = html_.substr(nameStart, pos_ - nameStart);
  ReadAttributes(token);
  if (pos_ >= html_.size()) {
    return false; // a tag cut off by the end of the input is dropped, as browsers do
  }
  ++pos_; // ">"
  if (endTag) {
    token.Attributes.clear();
    return true;
  }
  for (const TRawTextElement& element : kRawTextElements) {
    if (SameHtmlName(token.Name, element.Name)) {
      rawTextEnd_ = element.Name;
      rawTextHasReferences_ = element.HasReferences;
    }
  }
  return true;
}

bool THtmlTokenizer::Next(THtmlToken& token) {
  token.Attributes.clear();
  token.Name = {};
  token.Text = {};
  token.TextHasReferences = true;
  if (!rawTextEnd_.empty()) {
    TakeRawText(token);
    if (!token.Text.empty()) {
      return true;
    }
  }
  while (pos_ < html_.size()) {
    if (html_[pos_] != '<') {
      size_t end = html_.find('<', pos_);
      if (end == std::string_view::npos) {
        end = html_.size();
      }
      token.Kind = THtmlTokenKind::Text;
      token.Text = html_.substr(pos_, end - pos_);
      pos_ = end;
      // A "<" that opens no tag is text; it joins the text after it in the next token.
      return true;
    }
    const char next = pos_ + 1 < html_.size() ? html_[pos_ + 1] : '\0';
    if (IsAsciiLetter(next)) {
      if (ReadTag(token, false)) {
        return true;
      }
      continue;
    }
    if (next == '/') {
      const char after = pos_ + 2 < html_.size() ? html_[pos_ + 2] : '\0';
      if (IsAsciiLetter(after)) {
        if (ReadTag(token, true)) {
          return true;
        }
        continue;
      }
      // "</>" is dropped; "</" before anything else opens a comment up to ">".
      pos_ += 2;
      SkipUntil(">");
      continue;
    }
    if (next == '!') {
      if (html_.substr(pos_, 4) == "<!--") {
        pos_ += 4;
        // "<!-->" and "<!--->" end at once.
        if (html_.substr(pos_, 1) == ">") {
          ++pos_;
        } else if (html_.substr(pos_, 2) == "->") {
          pos_ += 2;
        } else {
          SkipUntil("-->");
        }
      } else {
        pos_ += 2;
        SkipUntil(">");
      }
      continue;
    }
    if (next == '?') {
      pos_ += 2;
      SkipUntil(">");
      continue;
    }
    // A "<" before anything else is text.
    token.Kind = THtmlTokenKind::Text;
    size_t end = html_.find('<', pos_ + 1);
    if (end == std::string_view::npos) {
      end = html_.size();
    }
    token.Text = html_.substr(pos_, end - pos_);
    pos_ = end;
    return true;
  }
  return false;
}

} // namespace orvani
