// "Check for Updates": reads the version file of the maker's web host, compares its version with
// the program's own and offers to download the new one through the download manager.
#pragma once

#include "integrations/versionunit.h"

#include <optional>
#include <string>

namespace orvani {

// What the version file offers: its sixth line, "version;download URL".
struct TUpdateOffer {
  TVerRec Version;
  std::string DownloadUrl; // everything after the first ";", may be empty
};

// The offer of a version file, or nothing when it has fewer than six lines or its sixth line
// holds no ";". Lines end at "\n" (a "\r" before it is dropped); a final line break starts no
// further line.
std::optional<TUpdateOffer> ReadUpdateFile(const std::string& text);

// The text of the "Update found" question for a version found online.
std::string UpdateQuestion(const TVerRec& found);

// The starting file name for a download URL: the text after its last "/" (all of it when there
// is none).
std::string UpdateStartingName(const std::string& downloadUrl);

// What the check needs of the main window.
class TUpdateTarget {
public:
  virtual ~TUpdateTarget() = default;
  // Adds the download to the download manager, shows its window and hides the download bar.
  virtual void StartUpdateDownload(const std::string& url, const std::string& path) = 0;
};

// The whole check, in the GUI thread: the version file from the services' maker host, then
// "Error fetching Update informations." when it cannot be fetched, silence for a file in another
// form, "No Update found." when the version is not newer, else the question and, on "Yes", the
// save requester in downloadDir and target.StartUpdateDownload when the user confirms.
void CheckForUpdates(TUpdateTarget& target, const std::string& downloadDir);

} // namespace orvani
