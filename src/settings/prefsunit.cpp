// The settings keys, their kinds and defaults, over the INI store.
#include "settings/prefsunit.h"

#include <charconv>
#include <iostream>

namespace orvani {

namespace {

// Maps the browser's typed settings to section and key text in the INI store. Getters turn stored
// text into a string, number or flag and carry the default themselves, so reading a missing key
// does not add it to the file. Setters turn the value into text and change only the store in
// memory, which reaches the disk through UpdateFile or the destructor. CreatePrefs and
// DestroyPrefs own the object behind Prefs. A getter and its setter must name the same section and
// key, or a saved value is never read back.
constexpr const char* kGeneral = "General";
constexpr const char* kPage = "Page";
constexpr const char* kPathes = "Pathes";
constexpr const char* kSearchEngines = "SearchEngines";

std::string SearchEngineKey(int32_t index) {
  return "SE" + std::to_string(index);
}

} // namespace

// Accepts the text only as a whole and strips no blanks itself: "+12" gives 12, while " 12" gives
// def.
int32_t IniTextToInteger(const std::string& text, int32_t def) {
  const char* begin = text.data();
  const char* end = text.data() + text.size();
  // from_chars takes a minus sign but not a plus sign.
  if (begin != end && *begin == '+') {
    ++begin;
    // Without this test "+-5" would pass as -5, since from_chars accepts the minus left after the
    // plus.
    if (begin != end && *begin == '-') {
      return def;
    }
  }
  int32_t value = 0;
  const auto [stop, error] = std::from_chars(begin, end, value, 10);
  // "2147483648" sets error because it overflows; "600px" parses 600 but stops before the end.
  // Both give def, as do an empty text and a lone "+".
  if (error != std::errc() || stop != end || begin == end) {
    return def;
  }
  return value;
}

TGeneralPrefs* Prefs = nullptr;

void CreatePrefs(const std::string& fileName) {
  // The old object goes first, so its pending changes are written before the new one reads what
  // may be the same file. If that read throws, Prefs stays null.
  DestroyPrefs();
  Prefs = new TGeneralPrefs(fileName);
}

void DestroyPrefs() {
  // Deleting null does nothing, and the reset below makes a second call harmless.
  delete Prefs;
  Prefs = nullptr;
}

TGeneralPrefs::TGeneralPrefs(const std::string& fileName) : ini_(fileName) {}

TGeneralPrefs::~TGeneralPrefs() {
  // Unchanged settings are not written again at the end: another copy of the program sharing the
  // drawer may have written the file since, and nothing of this copy is to be kept.
  if (!ini_.Changed()) {
    return;
  }
  // Destructors are noexcept by default, so a TIniFileError leaving here would terminate the
  // program.
  try {
    ini_.UpdateFile();
  } catch (const TIniFileError& error) {
    std::cout << error.what() << std::endl;
  }
}

void TGeneralPrefs::UpdateFile() {
  // Success clears the pending changes, so the destructor writes again only after a later change.
  // When this throws they stay pending and the destructor tries once more.
  ini_.UpdateFile();
}

std::string TGeneralPrefs::ReadString(const char* section, const char* key,
                                      const std::string& def) const {
  return ini_.ReadString(section, key, def);
}

int32_t TGeneralPrefs::ReadInteger(const char* section, const char* key, int32_t def) const {
  const auto value = ini_.ReadValue(section, key);
  return value ? IniTextToInteger(*value, def) : def;
}

// Looks at the first character only: "1" and "10" are true, while "0" and "yes" are false even
// when def is true. A missing or empty value gives def.
bool TGeneralPrefs::ReadFlag(const char* section, const char* key, bool def) const {
  const auto value = ini_.ReadValue(section, key);
  if (!value || value->empty()) {
    return def;
  }
  return value->front() == '1';
}

// Any nonzero number is true, so "2" and "-1" count as on, unlike in ReadFlag. Text that is no
// number gives def.
bool TGeneralPrefs::ReadIntegerFlag(const char* section, const char* key, bool def) const {
  return ReadInteger(section, key, def ? 1 : 0) != 0;
}

void TGeneralPrefs::WriteString(const char* section, const char* key, const std::string& value) {
  ini_.WriteString(section, key, value);
}

void TGeneralPrefs::WriteInteger(const char* section, const char* key, int32_t value) {
  ini_.WriteString(section, key, std::to_string(value));
}

void TGeneralPrefs::WriteFlag(const char* section, const char* key, bool value) {
  // Both flag readers understand "1" and "0" alike.
  ini_.WriteString(section, key, value ? "1" : "0");
}

bool TGeneralPrefs::GetAutoHideScroll() const {
  return ReadIntegerFlag(kGeneral, "AutoHideScroll", false);
}
void TGeneralPrefs::SetAutoHideScroll(bool value) {
  WriteFlag(kGeneral, "AutoHideScroll", value);
}
bool TGeneralPrefs::GetHideStatus() const {
  return ReadFlag(kGeneral, "HideStatus", false);
}
void TGeneralPrefs::SetHideStatus(bool value) {
  WriteFlag(kGeneral, "HideStatus", value);
}
bool TGeneralPrefs::GetRecordHistory() const {
  return ReadFlag(kGeneral, "RecordHistory", false);
}
void TGeneralPrefs::SetRecordHistory(bool value) {
  WriteFlag(kGeneral, "RecordHistory", value);
}
std::string TGeneralPrefs::GetLanguages() const {
  return ReadString(kGeneral, "Languages", "en");
}
void TGeneralPrefs::SetLanguages(const std::string& value) {
  WriteString(kGeneral, "Languages", value);
}
std::string TGeneralPrefs::GetTranslateLang() const {
  return ReadString(kGeneral, "TranslateLang", "");
}
void TGeneralPrefs::SetTranslateLang(const std::string& value) {
  WriteString(kGeneral, "TranslateLang", value);
}
int32_t TGeneralPrefs::GetDefaultSearch() const {
  return ReadInteger(kGeneral, "SearchEngine", 0);
}
void TGeneralPrefs::SetDefaultSearch(int32_t value) {
  WriteInteger(kGeneral, "SearchEngine", value);
}

int32_t TGeneralPrefs::GetWidthMode() const {
  return ReadInteger(kPage, "WidthMode", 0);
}
void TGeneralPrefs::SetWidthMode(int32_t value) {
  WriteInteger(kPage, "WidthMode", value);
}
int32_t TGeneralPrefs::GetWidthValue() const {
  return ReadInteger(kPage, "WidthValue", 600);
}
void TGeneralPrefs::SetWidthValue(int32_t value) {
  WriteInteger(kPage, "WidthValue", value);
}
int32_t TGeneralPrefs::GetHeightMode() const {
  return ReadInteger(kPage, "HeightMode", 0);
}
void TGeneralPrefs::SetHeightMode(int32_t value) {
  WriteInteger(kPage, "HeightMode", value);
}
int32_t TGeneralPrefs::GetHeightValue() const {
  return ReadInteger(kPage, "HeightValue", 500);
}
void TGeneralPrefs::SetHeightValue(int32_t value) {
  WriteInteger(kPage, "HeightValue", value);
}
int32_t TGeneralPrefs::GetFormat() const {
  // PNG by default: a truecolour desktop shows the page as rendered, where the 64-colour IFF
  // picture that suits an Amiga screen bands every gradient. A stored format is kept.
  return ReadInteger(kPage, "Format", 0);
}
void TGeneralPrefs::SetFormat(int32_t value) {
  WriteInteger(kPage, "Format", value);
}
int32_t TGeneralPrefs::GetNumColors() const {
  return ReadInteger(kPage, "NumColors", 64);
}
void TGeneralPrefs::SetNumColors(int32_t value) {
  WriteInteger(kPage, "NumColors", value);
}
// The stored key differs from the accessor's name; changing it would orphan values already saved.
bool TGeneralPrefs::GetMovePosUrl() const {
  return ReadFlag(kPage, "MouseMoveUrl", true);
}
void TGeneralPrefs::SetMovePosUrl(bool value) {
  WriteFlag(kPage, "MouseMoveUrl", value);
}
bool TGeneralPrefs::GetSendKeysAsTyped() const {
  return ReadFlag(kPage, "SendKeysAsTyped", true);
}
void TGeneralPrefs::SetSendKeysAsTyped(bool value) {
  WriteFlag(kPage, "SendKeysAsTyped", value);
}
std::string TGeneralPrefs::GetZoom() const {
  return ReadString(kPage, "Zoom", "1");
}
void TGeneralPrefs::SetZoom(const std::string& value) {
  WriteString(kPage, "Zoom", value);
}

// The default is the AmigaOS RAM disk. It replaces a missing key only; a stored empty path comes
// back empty.
std::string TGeneralPrefs::GetDownloadDir() const {
  return ReadString(kPathes, "DownloadDir", "RAM:");
}
void TGeneralPrefs::SetDownloadDir(const std::string& value) {
  WriteString(kPathes, "DownloadDir", value);
}
std::string TGeneralPrefs::GetKinevoPath() const {
  return ReadString(kPathes, "Kinevo", "");
}
void TGeneralPrefs::SetKinevoPath(const std::string& value) {
  WriteString(kPathes, "Kinevo", value);
}
std::string TGeneralPrefs::GetTerravuePath() const {
  return ReadString(kPathes, "Terravue", "");
}
void TGeneralPrefs::SetTerravuePath(const std::string& value) {
  WriteString(kPathes, "Terravue", value);
}

// A stored 0 stays distinct from the -1 of a missing count, but a malformed count also reads as
// -1.
int32_t TGeneralPrefs::GetSECount() const {
  return ReadInteger(kSearchEngines, "Count", -1);
}
// Changes the count alone: going from 5 to 3 leaves SE3 and SE4 in the store.
void TGeneralPrefs::SetSECount(int32_t value) {
  WriteInteger(kSearchEngines, "Count", value);
}
std::string TGeneralPrefs::GetSearchEngine(int32_t index) const {
  return ini_.ReadString(kSearchEngines, SearchEngineKey(index), "");
}
// Tabs inside value survive the file, but blanks and tabs at its ends are stripped when the file
// is next read.
void TGeneralPrefs::SetSearchEngine(int32_t index, const std::string& value) {
  ini_.WriteString(kSearchEngines, SearchEngineKey(index), value);
}

} // namespace orvani
