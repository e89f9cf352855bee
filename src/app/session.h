// The program's shared session variables: which rendering server is used and how, the URL waiting
// to be loaded, the program's name-and-version text and the server's version texts. Written only
// in the GUI thread; workers copy what they need when they are created.
#pragma once

#include <string>

namespace orvani {

// The program's version string, as the system's version command reads it.
inline constexpr const char* kVersionString = "$VER: Orvani 0.7 (02.12.2026)";

extern std::string ServerName;        // "WRPSERVER" tool type; empty when not given
extern std::string ServerToken;       // "WRPTOKEN" tool type; empty when not given
extern std::string OrvaniBaseURL;     // scheme, host, optional port of the server; no trailing "/"
extern std::string OrvaniServerToken; // value of the "Bearer" header; empty: no such header
extern bool OwnServer;                // the user named the server
extern bool UseSSL;                   // secure connections are available and wanted
extern std::string NextUrlToLoad;     // to load when the window is ready; empty: none
extern std::string OrvaniVer;         // " Orvani 0.7" after start-up; "Orvani" before
extern std::string ShortVer;          // the same text; the application title
extern std::string WRPVers;           // rendering proxy version text of the last page
extern std::string OrvaniServerVers;  // program server version text of the last page

// Puts every variable back to its value before start-up (tests run several starts in one
// process).
void ResetSessionVariables();

// The program's name and version from its version string: "$VER:" removed, and everything from
// the first " (" on. The blank after "$VER:" stays: " Orvani 0.7".
std::string GetLongPrgName();
// The same for any version string of that form.
std::string LongNameFromVersionString(const std::string& versionString);

} // namespace orvani
