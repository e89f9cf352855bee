// Percent-encoding and templates of search URLs.
#include "search/searchurl.h"

#include <string_view>

namespace orvani {

// Turns typed search text into a search URL in two steps: percent-encode the bytes, then put them
// into an engine's template with FillSearchTemplate. A search bar already knows its template, so
// StartBarSearch goes straight through these steps and hands the URL to OnSearchStart. Text from
// the URL field goes through ResolveUrlFieldSearch, which first picks the engine and returns the
// URL to its caller instead. Both encoders share PercentEncode and differ only in the bytes they
// keep.
std::function<void(const std::string& url)> OnSearchStart;

namespace {

constexpr std::string_view TemplateMarker = "%s";
// Printable characters the URL field's encoder does not copy.
constexpr std::string_view UrlFieldReserved = "\"#%&+/:;<=>?@[\\]^_`{|}~";

// The byte must be unsigned so that each half gives an index from 0 to 15: E4 splits into 14 and 4
// and becomes "%E4".
void AppendPercentByte(std::string& out, unsigned char byte) {
  static constexpr char Hex[] = "0123456789ABCDEF";
  out.push_back('%');
  out.push_back(Hex[byte >> 4]);
  out.push_back(Hex[byte & 0x0F]);
}

template <typename KeepByte> std::string PercentEncode(const std::string& text, KeepByte keep) {
  std::string out;
  out.reserve(text.size() * 3);
  for (char c : text) {
    // Where char is signed, bytes above 127 are negative; the cast gives keep and
    // AppendPercentByte the range 0 to 255.
    auto byte = static_cast<unsigned char>(c);
    if (keep(byte))
      out.push_back(c);
    else
      AppendPercentByte(out, byte);
  }
  return out;
}

} // namespace

std::string SearchBarEncode(const std::string& terms) {
  return PercentEncode(terms, [](unsigned char b) {
    return (b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z');
  });
}

std::string UrlFieldEncode(const std::string& terms) {
  return PercentEncode(terms, [](unsigned char b) {
    return b >= 33 && b <= 126 &&
           UrlFieldReserved.find(static_cast<char>(b)) == std::string_view::npos;
  });
}

std::string FillSearchTemplate(const std::string& urlTemplate, const std::string& encodedTerms) {
  if (urlTemplate.find(TemplateMarker) == std::string::npos)
    return urlTemplate + encodedTerms;
  std::string url;
  std::size_t start = 0;
  while (true) {
    std::size_t marker = urlTemplate.find(TemplateMarker, start);
    if (marker == std::string::npos) {
      url.append(urlTemplate, start, std::string::npos);
      return url;
    }
    url.append(urlTemplate, start, marker - start).append(encodedTerms);
    // The search goes on in the template, not in the result, so inserted terms are not scanned for
    // markers. "/%s/x%s" with "ab" gives "/ab/xab".
    start = marker + TemplateMarker.size();
  }
}

std::string SearchBarUrl(const std::string& urlTemplate, const std::string& text) {
  return FillSearchTemplate(urlTemplate, SearchBarEncode(text));
}

void StartBarSearch(const std::string& urlTemplate, const std::string& text) {
  if (OnSearchStart)
    OnSearchStart(SearchBarUrl(urlTemplate, text));
}

std::optional<std::string> ResolveUrlFieldSearch(const std::string& text,
                                                 const std::vector<TSearchEngine>& engines,
                                                 int32_t defaultEngine) {
  std::size_t colon = text.find(':');
  // Stays -1 when there is a colon but no shortcut matches, which the range check below turns into
  // no result.
  int64_t engine = -1;
  std::string terms;
  if (colon == std::string::npos) {
    engine = defaultEngine;
    terms = text;
  } else {
    std::string_view prefix = std::string_view(text).substr(0, colon);
    for (std::size_t i = 0; i < engines.size(); ++i) {
      if (engines[i].Shortcut == prefix) {
        engine = static_cast<int64_t>(i);
        // Only the first colon separates: "g:a:b" searches for "a:b" with the engine whose
        // shortcut is "g".
        terms = text.substr(colon + 1);
        break;
      }
    }
  }
  if (engine < 0 || engine >= static_cast<int64_t>(engines.size()))
    return std::nullopt;
  return FillSearchTemplate(engines[static_cast<std::size_t>(engine)].UrlTemplate,
                            UrlFieldEncode(terms));
}

} // namespace orvani
