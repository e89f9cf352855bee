// The shared session variables and the program's name-and-version text.
#include "app/session.h"

namespace orvani {

// Defines the variables shared by the start-up code with their values before a start, and cuts the
// display name out of the version string. ResetSessionVariables repeats these initial values by
// hand, so a change here must be made there too.
std::string ServerName;
std::string ServerToken;
std::string OrvaniBaseURL;
std::string OrvaniServerToken;
bool OwnServer = false;
bool UseSSL = false;
std::string NextUrlToLoad;
std::string OrvaniVer = "Orvani";
std::string ShortVer = "Orvani";
std::string WRPVers;
std::string OrvaniServerVers;

void ResetSessionVariables() {
  ServerName.clear();
  ServerToken.clear();
  OrvaniBaseURL.clear();
  OrvaniServerToken.clear();
  OwnServer = false;
  UseSSL = false;
  NextUrlToLoad.clear();
  OrvaniVer = "Orvani";
  ShortVer = "Orvani";
  WRPVers.clear();
  OrvaniServerVers.clear();
}

std::string LongNameFromVersionString(const std::string& versionString) {
  // Drops the five characters of "$VER:"; a string of five characters or fewer gives an empty
  // name.
  std::string name = versionString.size() > 5 ? versionString.substr(5) : std::string();
  const size_t date = name.find(" (");
  if (date != std::string::npos) {
    name.erase(date);
  }
  return name;
}

std::string GetLongPrgName() {
  return LongNameFromVersionString(kVersionString);
}

} // namespace orvani
