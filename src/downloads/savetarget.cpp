/*
 * Runs the save requester and passes on its answer only when HasFileNamePart accepts it, so a
 * caller that gets a path can rely on it naming a file.
 */
#include "downloads/savetarget.h"

#include "downloads/pageoffer.h"
#include "platform/os/requesters.h"

namespace orvani {

std::optional<std::string> RequestSaveTarget(const std::string& drawer,
                                             const std::string& startingName) {
  TFileRequest request;
  request.SaveMode = true;
  request.Drawer = drawer;
  request.Name = startingName;
  const std::optional<std::string> chosen = RequestFile(request);
  if (!chosen) {
    return std::nullopt;
  }
  // An answer such as "Downloads/" names only a drawer.
  if (!HasFileNamePart(*chosen)) {
    ShowMessage("No filename given");
    return std::nullopt;
  }
  return chosen;
}

} // namespace orvani
