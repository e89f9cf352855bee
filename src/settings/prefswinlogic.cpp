// The settings window's rules without widgets.
#include "settings/prefswinlogic.h"

#include <cstdlib>
#include <limits>

namespace orvani {

// Answers the settings window's questions from plain strings and indexes, with no state but the
// constant entry lists, each built on its first call and returned by reference. An entry's
// position carries meaning: the mode, format and language rules test indexes into these lists, so
// reordering entries changes both the rules and the numbers the window stores. The colour rules
// instead parse the entry's text into a count. The request builders only fill in a TFileRequest;
// the caller opens it.
const std::vector<std::string>& NoYesEntries() {
  static const std::vector<std::string> entries{"No", "Yes"};
  return entries;
}

const std::vector<std::string>& WidthModeEntries() {
  static const std::vector<std::string> entries{"Fit to window", "Fixed Width"};
  return entries;
}

const std::vector<std::string>& HeightModeEntries() {
  static const std::vector<std::string> entries{"Fit to window", "Fixed Height", "Full Size"};
  return entries;
}

const std::vector<std::string>& FormatEntries() {
  static const std::vector<std::string> entries{"PNG", "GIF", "JPEG", "IFF"};
  return entries;
}

const std::vector<std::string>& ColorEntries() {
  static const std::vector<std::string> entries{"2",  "4",   "8",   "16", "32",
                                                "64", "128", "216", "256"};
  return entries;
}

const std::vector<std::string>& LanguageEntries() {
  static const std::vector<std::string> entries{
      "Add Language",   "Czech - cz",     "Danish - da",    "Dutch - nl",   "English - en",
      "Finnish - fi",   "French - fr",    "German - de",    "Greek - el",   "Hungarian - hu",
      "Italian - it",   "Japanese - ja",  "Norwegian - no", "Polish - pl",  "Portuguese - pt",
      "Russian - ru",   "Romanian - ro",  "Slovak - sk",    "Spanish - es", "Swedish - sv",
      "Ukrainian - uk", "Clear Languages"};
  return entries;
}

namespace {

// A whole decimal number, or nothing.
std::optional<int64_t> DecimalNumber(const std::string& text) {
  // Eighteen nines still fit in int64_t but nineteen digits may not, so longer text is refused
  // before the loop.
  if (text.empty() || text.size() > 18)
    return std::nullopt;
  int64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9')
      return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

} // namespace

// Reading stops at the first character that is no digit. The limit is tested after each digit, so
// the 64-bit value cannot overflow: "2147483648" returns 2147483647 at its last digit.
int32_t FieldNumber(const std::string& text) {
  int64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9')
      break;
    value = value * 10 + (c - '0');
    if (value > std::numeric_limits<int32_t>::max())
      return std::numeric_limits<int32_t>::max();
  }
  return static_cast<int32_t>(value);
}

// Index 1 is the fixed mode in both size lists; "Full Size" (2) and no selection (-1) give false.
bool SizeFieldEnabled(int32_t modeIndex) {
  return modeIndex == 1;
}

bool ColorsEnabled(int32_t formatIndex) {
  return formatIndex == 1 || formatIndex == 3;
}

int32_t ColorCountOfEntry(std::size_t index, int32_t current) {
  if (index >= ColorEntries().size())
    return current;
  const std::optional<int64_t> value = DecimalNumber(ColorEntries()[index]);
  return value ? static_cast<int32_t>(*value) : current;
}

std::optional<std::size_t> NearestColorEntry(int32_t storedCount) {
  // The distance from an extreme int32_t count can exceed 32 bits, hence the wider type.
  const int64_t stored = storedCount;
  int64_t best = -100;
  std::optional<std::size_t> bestIndex;
  for (std::size_t i = 0; i < ColorEntries().size(); ++i) {
    const int64_t candidate = DecimalNumber(ColorEntries()[i]).value_or(-1000);
    // The strict comparison keeps the earlier entry on a tie: for 96, both 64 and 128 are 32 away
    // and 64 stays. For -60 the start value is 40 away and "2" is 62, so no entry is taken.
    if (std::llabs(candidate - stored) < std::llabs(best - stored)) {
      best = candidate;
      bestIndex = i;
    }
  }
  return bestIndex;
}

// Of the 22 entries, 0 is the heading, 21 clears and 1 to 20 add a language.
TLanguageAction LanguageActionOf(std::size_t index) {
  if (index == 0 || index >= LanguageEntries().size())
    return TLanguageAction::Nothing;
  if (index == LanguageEntries().size() - 1)
    return TLanguageAction::Clear;
  return TLanguageAction::Add;
}

std::string LanguageCode(const std::string& entry) {
  const std::size_t separator = entry.find(" - ");
  return separator == std::string::npos ? std::string() : entry.substr(separator + 3);
}

namespace {

bool IsBlank(char c) {
  // Without the cast, bytes above 127 would be negative where char is signed and would count as
  // blanks.
  return static_cast<unsigned char>(c) <= ' ';
}

} // namespace

std::string AddLanguageCode(const std::string& languages, const std::string& code) {
  std::size_t begin = 0;
  std::size_t end = languages.size();
  while (begin < end && IsBlank(languages[begin]))
    ++begin;
  while (end > begin && IsBlank(languages[end - 1]))
    --end;
  if (begin == end)
    return code;
  // Blanks inside the list stay: " en, da " and "fr" give "en, da,fr".
  return languages.substr(begin, end - begin) + "," + code;
}

std::string DrawerPart(const std::string& path) {
  // A slash wins over a colon, so "Work:Tools/Kinevo" gives "Work:Tools". The root slash is kept,
  // as "/Kinevo" would otherwise give an empty drawer.
  const std::size_t slash = path.rfind('/');
  if (slash != std::string::npos)
    return slash == 0 ? std::string("/") : path.substr(0, slash);
  const std::size_t colon = path.rfind(':');
  if (colon != std::string::npos)
    return path.substr(0, colon + 1);
  return std::string();
}

TFileRequest ProgramRequest(TExternalProgram program, const std::string& storedPath) {
  TFileRequest request;
  if (program == TExternalProgram::Kinevo) {
    request.Title = "Choose Kinevo executable";
    request.Name = "Kinevo";
    request.Pattern = "Kinevo#?";
  } else {
    request.Title = "Choose MUITerravue executable";
    request.Name = "MUITerravue";
    request.Pattern = "#?Terravue#?";
  }
  request.Drawer = DrawerPart(storedPath);
  return request;
}

TFileRequest DownloadDrawerRequest(const std::string& storedDrawer) {
  TFileRequest request;
  request.Title = "Choose default download location";
  request.Drawer = storedDrawer;
  request.DrawersOnly = true;
  return request;
}

} // namespace orvani
