// The program's own scripting commands.
#include "integrations/scriptport.h"

namespace orvani {

int ARexxUrlEvent(TScriptTarget& sender, const TRexxArgs* args, std::string& /*result*/) {
  if (args == nullptr || args->Values.empty())
    return 0;
  // The text up to a zero byte, as a zero-terminated argument would be.
  const std::string url = args->Values[0].c_str();
  // Both conditions must hold to load at once. Otherwise the URL takes the single queue place, so
  // of two URLs sent during one request only the later is kept.
  if (!sender.RequestInProgress() && sender.ServerKnown())
    sender.EnterUrl(url);
  else
    sender.QueueUrl(url);
  return 0;
}

int ARexxStatusEvent(TScriptTarget& sender, const TRexxArgs* /*args*/, std::string& result) {
  // A queued URL counts as busy only while the server is unknown; with no request running and
  // nothing queued, a session still starting reports "Idle".
  const bool waitsForSession = !sender.ServerKnown() && sender.UrlQueued();
  result = sender.RequestInProgress() || waitsForSession ? "Busy" : "Idle";
  return 0;
}

int ARexxToFrontEvent(TScriptTarget& sender, const TRexxArgs* /*args*/, std::string& /*result*/) {
  sender.BringToFront();
  return 0;
}

std::vector<TARexxCmd> OrvaniRexx(TScriptTarget& target) {
  // The handlers outlive this call, so they capture a copy of this pointer. The target must
  // therefore exist for as long as the table is installed.
  TScriptTarget* t = &target;
  return {
      {"URL", "URL/A", 1,
       [t](const TRexxArgs* args, std::string& result) { return ARexxUrlEvent(*t, args, result); }},
      {"GETSTATUS", "", 0,
       [t](const TRexxArgs* args, std::string& result) {
         return ARexxStatusEvent(*t, args, result);
       }},
      {"TOFRONT", "", 0,
       [t](const TRexxArgs* args, std::string& result) {
         return ARexxToFrontEvent(*t, args, result);
       }},
  };
}

void SetARexxCmds(TScriptTarget& target) {
  ApplicationARexxHost().SetCommands(OrvaniRexx(target));
}

} // namespace orvani
