// A tokenizer for HTML after the rules browsers read it by: start tags with their attributes, end
// tags and text, comments and doctypes skipped, the contents of script, style, title, textarea and
// the like taken as text up to their end tag. It builds no tree: one pass over the bytes, memory
// for one tag at a time, so that any answer is read in time and memory linear in its size.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace orvani {

struct THtmlAttribute {
  std::string_view Name;     // as written; compare with SameHtmlName
  std::string_view RawValue; // without its quotes, character references not decoded
};

enum class THtmlTokenKind { StartTag, EndTag, Text };

struct THtmlToken {
  THtmlTokenKind Kind = THtmlTokenKind::Text;
  std::string_view Name; // tags: the name as written
  // Start tags: the attributes in order as written (Find gives the first of a name given twice,
  // as in HTML).
  std::vector<THtmlAttribute> Attributes;
  std::string_view Text; // text: the raw bytes, character references not decoded
  // Text that stands inside a title or textarea (references count) rather than script or style
  // (taken literally).
  bool TextHasReferences = true;

  // The raw value of an attribute (name in lower case), nothing when the tag has none.
  const THtmlAttribute* Find(std::string_view lowerName) const;
};

// Tag and attribute names compare without regard to ASCII case; lowerName is in lower case.
bool SameHtmlName(std::string_view name, std::string_view lowerName);

class THtmlTokenizer {
public:
  explicit THtmlTokenizer(std::string_view html) : html_(html) {}

  // The next token into token (which is reused); false at the end of the input.
  bool Next(THtmlToken& token);

private:
  bool ReadTag(THtmlToken& token, bool endTag);
  void ReadAttributes(THtmlToken& token);
  void SkipUntil(std::string_view what);
  void TakeRawText(THtmlToken& token);

  std::string_view html_;
  size_t pos_ = 0;
  // After a start tag whose content is raw text: that tag's name, until its end tag.
  std::string_view rawTextEnd_;
  bool rawTextHasReferences_ = false;
};

} // namespace orvani
