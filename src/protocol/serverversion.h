// The rendering server's version as the client knows it, parsed from the server version text of
// a page answer; it switches position lookups and the server clipboard menu items on or off.
#pragma once

#include <cstdint>
#include <string>

namespace orvani {

struct TServerVersion {
  int32_t ServerMajor = -1; // -1 while unknown
  int32_t ServerMinor = -1;
  bool PosLookupAvailable = false;
  // Our own renderer (Orvani-Server 0.7 or later) takes the Home and End keys.
  bool HomeEndAvailable = false;
  // "Copy Text" and "Get Server Clipboard": enabled until a version says otherwise.
  bool ClipboardMenusEnabled = true;
};

// True when the version is major.minor or later.
bool IsVersBiggerAs(const TServerVersion& version, int32_t major, int32_t minor);

// Reads "name version" (for example "Orvani-Server 0.3"). A text without a blank changes nothing
// and returns false, so that the next page's text is tried; otherwise the version becomes known,
// lookups are available from 0.3, the clipboard menus from 0.2, Home and End from 0.7, and the
// result is true. A part of the version that is not a whole decimal number counts as 0.
bool ParseServerVersion(TServerVersion& version, const std::string& text);

} // namespace orvani
