// TGeneralPrefs: every user setting of the browser, read and written through typed accessors over
// the settings file. Reads come from memory at once; the file is written only by UpdateFile and
// when the object is destroyed.
#pragma once

#include <cstdint>
#include <string>

#include "settings/inifile.h"

namespace orvani {

class TGeneralPrefs {
public:
  // Reads the settings file fileName. A missing file is no error (every key reads as its
  // default); nothing is written here. A file that exists but cannot be read raises TIniFileError.
  explicit TGeneralPrefs(const std::string& fileName);
  // Writes the file as UpdateFile does when a setting changed since it was read or last written.
  // A failure cannot be raised from here: its message is written as a line to standard output.
  ~TGeneralPrefs();
  TGeneralPrefs(const TGeneralPrefs&) = delete;
  TGeneralPrefs& operator=(const TGeneralPrefs&) = delete;

  // Replaces the settings file with the values held in memory. Raises TIniFileError naming the
  // file and the reason when it cannot be written; the old file is then left as it was.
  void UpdateFile();
  const std::string& FileName() const { return ini_.FileName(); }

  // Section "General".
  bool GetAutoHideScroll() const;
  void SetAutoHideScroll(bool value);
  bool GetHideStatus() const;
  void SetHideStatus(bool value);
  bool GetRecordHistory() const;
  void SetRecordHistory(bool value);
  std::string GetLanguages() const;
  void SetLanguages(const std::string& value);
  std::string GetTranslateLang() const;
  void SetTranslateLang(const std::string& value);
  int32_t GetDefaultSearch() const;
  void SetDefaultSearch(int32_t value);

  // Section "Page".
  int32_t GetWidthMode() const;
  void SetWidthMode(int32_t value);
  int32_t GetWidthValue() const;
  void SetWidthValue(int32_t value);
  int32_t GetHeightMode() const;
  void SetHeightMode(int32_t value);
  int32_t GetHeightValue() const;
  void SetHeightValue(int32_t value);
  int32_t GetFormat() const;
  void SetFormat(int32_t value);
  int32_t GetNumColors() const;
  void SetNumColors(int32_t value);
  bool GetMovePosUrl() const;
  void SetMovePosUrl(bool value);
  // "SendKeysAsTyped": keys typed on the page go to it at once (text, Return, Backspace, Home,
  // End); off, typed characters are collected in the send-text field first.
  bool GetSendKeysAsTyped() const;
  void SetSendKeysAsTyped(bool value);
  std::string GetZoom() const;
  void SetZoom(const std::string& value);

  // Section "Pathes".
  std::string GetDownloadDir() const;
  void SetDownloadDir(const std::string& value);
  std::string GetKinevoPath() const;
  void SetKinevoPath(const std::string& value);
  std::string GetTerravuePath() const;
  void SetTerravuePath(const std::string& value);

  // Section "SearchEngines": Count (-1 while the user never saved an engine list) and the
  // entries "SE0", "SE1", ... (name, shortcut and URL template joined by tabs).
  int32_t GetSECount() const;
  void SetSECount(int32_t value);
  std::string GetSearchEngine(int32_t index) const;
  void SetSearchEngine(int32_t index, const std::string& value);

private:
  std::string ReadString(const char* section, const char* key, const std::string& def) const;
  int32_t ReadInteger(const char* section, const char* key, int32_t def) const;
  bool ReadFlag(const char* section, const char* key, bool def) const;
  bool ReadIntegerFlag(const char* section, const char* key, bool def) const;
  void WriteString(const char* section, const char* key, const std::string& value);
  void WriteInteger(const char* section, const char* key, int32_t value);
  void WriteFlag(const char* section, const char* key, bool value);

  TIniFile ini_;
};

// The program's one settings object. It is made by CreatePrefs at start-up, before any window, and
// released by DestroyPrefs at the end, after the last window: both are explicit steps of the
// program's start and end, so that no static initialisation or destruction order decides when the
// file is read or written. Null outside that span.
extern TGeneralPrefs* Prefs;
void CreatePrefs(const std::string& fileName);
void DestroyPrefs(); // writes the file (see ~TGeneralPrefs); nothing happens without Prefs

// The settings file of this program: ProgramDrawer() + "/" + ProgramName() + ".ini".
std::string SettingsFileName();

// The value of an integer key: optional sign and decimal digits that fit 32 bits; anything else
// gives def.
int32_t IniTextToInteger(const std::string& text, int32_t def);

} // namespace orvani
