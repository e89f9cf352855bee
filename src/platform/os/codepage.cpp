// The system code page from the locale, and conversions between ISO-8859-1 and UTF-8.
#include "platform/os/codepage.h"

#include <atomic>
#include <cstdlib>

namespace orvani {

namespace {

constexpr int kNotChosen = -1;
std::atomic<int> chosenCodePage{kNotChosen};

// Lower-cased, with "-" and "_" removed: "ISO-8859-1" and "iso8859_1" both become "iso88591".
std::string Normalized(const std::string& name) {
  std::string result;
  for (char c : name) {
    if (c == '-' || c == '_') {
      continue;
    }
    result += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  }
  return result;
}

// A locale name is language[_territory][.codeset][@modifier].
TCodePage CodePageOfLocaleName(const std::string& locale) {
  const size_t at = locale.find('@');
  const std::string modifier = at == std::string::npos ? "" : Normalized(locale.substr(at + 1));
  const std::string withoutModifier = locale.substr(0, at);
  const size_t dot = withoutModifier.find('.');
  const std::string codeset =
      dot == std::string::npos ? "" : Normalized(withoutModifier.substr(dot + 1));
  if (codeset == "iso88591" || codeset == "latin1" || codeset == "iso885915" ||
      codeset == "latin9") {
    return TCodePage::Latin1;
  }
  if (codeset.empty() && modifier == "euro") {
    return TCodePage::Latin1; // "de_DE@euro" is ISO-8859-15
  }
  return TCodePage::Utf8;
}

bool IsContinuation(unsigned char c) {
  return c >= 0x80 && c <= 0xBF;
}

// Decodes the UTF-8 sequence at text[pos]. Returns the number of bytes it takes and sets
// codePoint, or returns the length of the malformed piece there (at least 1) with codePoint -1.
// The piece is the longest start of a valid sequence, so the byte that broke it is read again.
size_t DecodeUtf8(const std::string& text, size_t pos, long& codePoint) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[pos + i]); };
  const unsigned char lead = byte(0);
  codePoint = -1;
  if (lead < 0x80) {
    codePoint = lead;
    return 1;
  }
  size_t length;
  unsigned char secondLow = 0x80;
  unsigned char secondHigh = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) {
      secondLow = 0xA0; // shorter forms are overlong
    } else if (lead == 0xED) {
      secondHigh = 0x9F; // U+D800..U+DFFF are surrogates
    }
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) {
      secondLow = 0x90;
    } else if (lead == 0xF4) {
      secondHigh = 0x8F; // beyond U+10FFFF
    }
  } else {
    return 1; // a continuation byte without a lead, C0, C1 or F5..FF
  }
  long value = lead & (0xFF >> (length + 1));
  for (size_t i = 1; i < length; ++i) {
    if (pos + i >= text.size()) {
      return i;
    }
    const unsigned char c = byte(i);
    const bool fits = i == 1 ? (c >= secondLow && c <= secondHigh) : IsContinuation(c);
    if (!fits) {
      return i;
    }
    value = (value << 6) | (c & 0x3F);
  }
  codePoint = value;
  return length;
}

std::string Latin1ToUtf8(const std::string& text) {
  std::string result;
  result.reserve(text.size());
  for (char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (c < 0x80) {
      result += ch;
    } else {
      result += static_cast<char>(0xC0 | (c >> 6));
      result += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return result;
}

std::string Utf8ToLatin1(const std::string& text) {
  std::string result;
  result.reserve(text.size());
  size_t pos = 0;
  while (pos < text.size()) {
    long codePoint;
    pos += DecodeUtf8(text, pos, codePoint);
    if (codePoint >= 0 && codePoint <= 0xFF) {
      result += static_cast<char>(codePoint);
    } else {
      result += '?';
    }
  }
  return result;
}

} // namespace

TCodePage CodePageOfLocale(const char* lcAll, const char* lcCtype, const char* lang) {
  for (const char* value : {lcAll, lcCtype, lang}) {
    if (value && *value) {
      return CodePageOfLocaleName(value);
    }
  }
  return TCodePage::Utf8;
}

TCodePage SystemCodePage() {
  int chosen = chosenCodePage.load();
  if (chosen == kNotChosen) {
    const TCodePage fromLocale =
        CodePageOfLocale(std::getenv("LC_ALL"), std::getenv("LC_CTYPE"), std::getenv("LANG"));
    // A SetSystemCodePage that came first keeps its choice.
    int expected = kNotChosen;
    chosenCodePage.compare_exchange_strong(expected, static_cast<int>(fromLocale));
    chosen = chosenCodePage.load();
  }
  return static_cast<TCodePage>(chosen);
}

void SetSystemCodePage(TCodePage cp) {
  chosenCodePage.store(static_cast<int>(cp));
}

std::string SystemToUtf8(const std::string& text) {
  return SystemCodePage() == TCodePage::Latin1 ? Latin1ToUtf8(text) : text;
}

std::string Utf8ToSystem(const std::string& text) {
  return SystemCodePage() == TCodePage::Latin1 ? Utf8ToLatin1(text) : text;
}

} // namespace orvani
