// Character references of HTML ("&amp;", "&#233;", "&eacute", ...) decoded as an HTML reader does,
// in text and in attribute values. The answer's other bytes are kept as they are.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace orvani {

struct THtmlEntity {
  const char* Name; // without "&", with ";" except for the legacy names that stand without it
  const char* Utf8; // the characters it stands for
};
extern const THtmlEntity kHtmlEntities[];
extern const size_t kHtmlEntityCount;

// raw with every character reference replaced by its characters (UTF-8). In an attribute value a
// legacy name without ";" followed by "=" or a letter or digit stays as written, as browsers do.
std::string DecodeCharacterReferences(std::string_view raw, bool inAttribute);

} // namespace orvani
