/*
 * Runs the update check as one blocking sequence: fetch the version file into memory, parse its
 * sixth line, compare versions, ask the user, then ask for a save path. Each step can end the
 * check early, and the target hears of it only after a path has been chosen.
 */
#include "integrations/updatecheck.h"

#include "integrations/servicefetch.h"
#include "integrations/serviceurls.h"
#include "platform/net/httpclient.h"
#include "platform/net/services.h"
#include "platform/os/requesters.h"

#include <sstream>
#include <vector>

namespace orvani {

namespace {

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos)
      end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r')
      line.pop_back();
    // Empty lines are kept, since ReadUpdateFile finds its line by position.
    lines.push_back(std::move(line));
    // Without a final line break, end is the text size, so start passes it and the loop stops.
    start = end + 1;
  }
  return lines;
}

} // namespace

std::optional<TUpdateOffer> ReadUpdateFile(const std::string& text) {
  const std::vector<std::string> lines = SplitLines(text);
  if (lines.size() < 6)
    return std::nullopt;
  const std::string& line = lines[5];
  const size_t semicolon = line.find(';');
  if (semicolon == std::string::npos)
    return std::nullopt;
  TUpdateOffer offer;
  // For "0.8.0;a/b.lha" the version is 0.8.0 and the URL "a/b.lha". An unreadable version gives -1
  // parts, which compare as older and lead to "No Update found."
  offer.Version = GetVersionFromString(line.substr(0, semicolon));
  offer.DownloadUrl = line.substr(semicolon + 1);
  return offer;
}

std::string UpdateQuestion(const TVerRec& found) {
  return "There is a new Orvani version.\nYour Version: " + VerRecToStr(InternalVersion) +
         "\nOnline Version: " + VerRecToStr(found) + "\nDo you want to load the Update?";
}

std::string UpdateStartingName(const std::string& downloadUrl) {
  // A URL ending in "/" gives an empty name.
  const size_t slash = downloadUrl.rfind('/');
  return slash == std::string::npos ? downloadUrl : downloadUrl.substr(slash + 1);
}

void CheckForUpdates(TUpdateTarget& target, const std::string& downloadDir) {
  std::ostringstream body;
  try {
    FetchServiceFile(VersionFileUrl(Services().MakerHost), body);
  } catch (const THttpError&) {
    ShowMessage("Error fetching Update informations.");
    return;
  }
  const std::optional<TUpdateOffer> offer = ReadUpdateFile(body.str());
  if (!offer)
    return;
  if (!NeedUpate(offer->Version)) {
    ShowMessage("No Update found.");
    return;
  }
  // Answer 1 is the first button, "Yes"; every other answer ends the check.
  if (AskQuestion("Update found", UpdateQuestion(offer->Version), {"Yes", "No"}) != 1)
    return;
  TFileRequest request;
  request.Drawer = downloadDir;
  request.Name = UpdateStartingName(offer->DownloadUrl);
  request.SaveMode = true;
  // No path comes back when the user cancels, and then nothing is downloaded.
  const std::optional<std::string> path = RequestFile(request);
  if (path)
    target.StartUpdateDownload(offer->DownloadUrl, *path);
}

} // namespace orvani
