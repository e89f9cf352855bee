// Help and version texts of the command line.
#include "app/commandline.h"

#include "app/session.h"

namespace orvani {

// Answers the two informational switches with finished strings and leaves the printing to the
// caller. InformationRequest goes through the arguments in order and returns the text for the
// first switch it matches, built by HelpText or VersionText; an empty optional lets the start go
// on.
std::string VersionText() {
  const std::string version = kVersionString;
  const std::string prefix = "$VER: ";
  // Searching from position 0 with rfind can match only at the very start, so a string without the
  // prefix comes back whole.
  return version.rfind(prefix, 0) == 0 ? version.substr(prefix.size()) : version;
}

std::string HelpText() {
  return "Usage: orvani [NAME=VALUE ...] [URL]\n"
         "Browser for classic Amiga: shows web pages that a WRP server renders.\n"
         "\n"
         "  URL               the first argument beginning with \"http\" is loaded at start\n"
         "  WRPSERVER=URL     use this rendering server instead of a distributor session\n"
         "  WRPTOKEN=TOKEN    the token for that server\n"
         "  USESSL=YES|NO     use secure connections (YES when they are available)\n"
         "  --help            show this text\n"
         "  --version         show the program's version\n"
         "\n"
         "NAME=VALUE settings are also read from Orvani.tooltypes in the program drawer\n"
         "($ORVANI_HOME, else $XDG_CONFIG_HOME/orvani, else ~/.config/orvani), one a line;\n"
         "those on the command line win.\n";
}

std::optional<std::string> InformationRequest(const std::vector<std::string>& arguments) {
  for (const std::string& argument : arguments) {
    if (argument == "--help") {
      return HelpText();
    }
    if (argument == "--version") {
      // HelpText already ends with a line end, VersionText does not.
      return VersionText() + "\n";
    }
  }
  return std::nullopt;
}

} // namespace orvani
