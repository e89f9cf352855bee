// Argument templates of scripting commands.
#include "platform/os/rexxargs.h"

#include <cctype>
#include <optional>

namespace orvani {

namespace {

// One comma-separated field of a template: "file=f/a/k" gives the names "FILE" and "F" with
// Required and KeywordOnly set. The first name is the one quoted in error messages.
struct TTemplateItem {
  std::vector<std::string> Names; // upper-cased
  bool Required = false;
  bool KeywordOnly = false;
  bool Switch = false;
  bool Rest = false;
};

std::string Upper(std::string text) {
  // The cast to unsigned char is needed because toupper is undefined for negative values other
  // than EOF.
  for (char& c : text)
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

// An item's position in the result is also its index in the Values and Given of the parsed
// arguments. Fields without a name are left out and take no index: "A,,B" gives two items.
std::vector<TTemplateItem> ReadTemplate(const std::string& tmpl) {
  std::vector<TTemplateItem> items;
  size_t start = 0;
  while (start <= tmpl.size() && !tmpl.empty()) {
    size_t end = tmpl.find(',', start);
    if (end == std::string::npos)
      end = tmpl.size();
    const std::string field = tmpl.substr(start, end - start);
    TTemplateItem item;
    const size_t slash = field.find('/');
    const std::string names = field.substr(0, slash);
    size_t nameStart = 0;
    while (nameStart <= names.size()) {
      size_t nameEnd = names.find('=', nameStart);
      if (nameEnd == std::string::npos)
        nameEnd = names.size();
      if (nameEnd > nameStart)
        item.Names.push_back(Upper(names.substr(nameStart, nameEnd - nameStart)));
      nameStart = nameEnd + 1;
    }
    // Looks only at the letter right after each slash, in either case; other letters are ignored.
    for (size_t pos = slash; pos != std::string::npos && pos + 1 < field.size();
         pos = field.find('/', pos + 1)) {
      switch (std::toupper(static_cast<unsigned char>(field[pos + 1]))) {
      case 'A':
        item.Required = true;
        break;
      case 'K':
        item.KeywordOnly = true;
        break;
      case 'S':
        item.Switch = true;
        break;
      case 'F':
        item.Rest = true;
        break;
      default:
        break;
      }
    }
    if (!item.Names.empty())
      items.push_back(item);
    start = end + 1;
  }
  return items;
}

// Quoted keeps ParseRexxArgs from reading the text as an item name; Start lets a rest item take
// the argument text from this token on, as it was written.
struct TToken {
  std::string Text;
  bool Quoted = false;
  size_t Start = 0; // offset of the token in the argument text
};

// Reads the next item from text at pos; nothing at the end of the text. Sets error for an
// unclosed quote.
std::optional<TToken> NextToken(const std::string& text, size_t& pos, std::string& error) {
  while (pos < text.size() && IsBlank(text[pos]))
    ++pos;
  if (pos >= text.size())
    return std::nullopt;
  TToken token;
  token.Start = pos;
  if (text[pos] != '"') {
    while (pos < text.size() && !IsBlank(text[pos]))
      token.Text += text[pos++];
    return token;
  }
  token.Quoted = true;
  ++pos;
  while (pos < text.size() && text[pos] != '"') {
    // Inside quotes "*" escapes the next character, so *" does not end the token. A "*" at the
    // very end of the text has nothing to escape and is copied; the missing quote is then reported
    // below.
    if (text[pos] == '*' && pos + 1 < text.size()) {
      const char next = text[pos + 1];
      if (next == 'N' || next == 'n')
        token.Text += '\n';
      else if (next == 'E' || next == 'e')
        token.Text += '\x1b';
      else
        token.Text += next; // "*"" and "**"
      pos += 2;
      continue;
    }
    token.Text += text[pos++];
  }
  if (pos >= text.size()) {
    // The empty result stands for both the end of the text and a failure, so callers must test
    // error before they test the token.
    error = "Unclosed quote";
    return std::nullopt;
  }
  ++pos;
  return token;
}

// Finds the first item that has name among its names, or -1. Only name is upper-cased here, as
// ReadTemplate has already done so for the items.
int FindItem(const std::vector<TTemplateItem>& items, const std::string& name) {
  const std::string upper = Upper(name);
  for (size_t i = 0; i < items.size(); ++i)
    for (const std::string& itemName : items[i].Names)
      if (itemName == upper)
        return static_cast<int>(i);
  return -1;
}

std::string Trimmed(const std::string& text) {
  size_t start = 0;
  size_t end = text.size();
  while (start < end && IsBlank(text[start]))
    ++start;
  while (end > start && IsBlank(text[end - 1]))
    --end;
  return text.substr(start, end - start);
}

// A named item met in the text: a switch must come without a value; a keyword without "=value"
// takes the next word, or all that is left for a rest item. False with the error otherwise.
bool TakeNamedItem(const TTemplateItem& item, std::optional<std::string>& value,
                   const std::string& text, size_t& pos, std::string& error) {
  if (item.Switch) {
    if (value) {
      error = "Switch " + item.Names.front() + " takes no value";
      return false;
    }
    // ParseRexxArgs then stores an empty string, and only Given tells that the switch was set.
    return true; // its value stays empty
  }
  if (value)
    return true;
  if (item.Rest) {
    // Takes the raw text without NextToken, so quotes and "*" stay as written, and nothing left is
    // accepted as an empty value. Moving pos to the end finishes the caller's loop.
    value = Trimmed(text.substr(pos));
    pos = text.size();
    return true;
  }
  // The next word becomes the value even when it is itself an item name.
  std::optional<TToken> next = NextToken(text, pos, error);
  if (!error.empty())
    return false;
  if (!next) {
    error = "Keyword " + item.Names.front() + " needs an argument";
    return false;
  }
  value = next->Text;
  return true;
}

} // namespace

// Tries each token as an item name first and gives it to the next free positional item otherwise.
// With "FROM/A,TO/K,ALL/S" and "x to y all", "x" matches no name and fills FROM, "to" takes "y" as
// its value, and "all" sets the switch. On false, args may be partly filled.
bool ParseRexxArgs(const std::string& tmpl, const std::string& text, TRexxArgs& args,
                   std::string& error) {
  const std::vector<TTemplateItem> items = ReadTemplate(tmpl);
  args.Values.assign(items.size(), std::string());
  args.Given.assign(items.size(), false);
  error.clear();

  // Keyword and switch items are passed over because they can be given only by name; -1 means that
  // no place is left.
  auto nextPositional = [&]() -> int {
    for (size_t i = 0; i < items.size(); ++i)
      if (!args.Given[i] && !items[i].KeywordOnly && !items[i].Switch)
        return static_cast<int>(i);
    return -1;
  };

  size_t pos = 0;
  for (;;) {
    std::optional<TToken> token = NextToken(text, pos, error);
    if (!error.empty())
      return false;
    if (!token)
      break;
    int index = -1;
    std::optional<std::string> value;
    if (!token->Quoted) {
      const size_t equals = token->Text.find('=');
      const std::string name = token->Text.substr(0, equals);
      const int named = FindItem(items, name);
      // A name already given is not matched again; the token is then treated as a positional
      // value. An unknown name before "=" does the same, and the token keeps its whole text,
      // "a=b".
      if (named >= 0 && !args.Given[static_cast<size_t>(named)]) {
        index = named;
        // "TO=" sets an empty value, which differs from no value: TakeNamedItem then does not take
        // the next word.
        if (equals != std::string::npos)
          value = token->Text.substr(equals + 1);
      }
    }
    if (index >= 0) {
      if (!TakeNamedItem(items[static_cast<size_t>(index)], value, text, pos, error))
        return false;
      args.Values[static_cast<size_t>(index)] = value.value_or(std::string());
      args.Given[static_cast<size_t>(index)] = true;
      continue;
    }
    index = nextPositional();
    if (index < 0) {
      error = "Wrong number of arguments";
      return false;
    }
    if (items[static_cast<size_t>(index)].Rest) {
      args.Values[static_cast<size_t>(index)] = Trimmed(text.substr(token->Start));
      pos = text.size();
    } else {
      args.Values[static_cast<size_t>(index)] = token->Text;
    }
    args.Given[static_cast<size_t>(index)] = true;
  }
  // Can be checked only after the whole text is read, since a named item may come anywhere in it.
  for (size_t i = 0; i < items.size(); ++i) {
    if (items[i].Required && !args.Given[i]) {
      error = "Required argument " + items[i].Names.front() + " missing";
      return false;
    }
  }
  return true;
}

} // namespace orvani
