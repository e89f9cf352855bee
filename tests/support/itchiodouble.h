// A stand-in for the itch.io marketplace and the maker's download proxy on one local test server:
// project data (/<project>/data.json on the creator's host), upload lists
// (/api/1/<key>/game/<id>/uploads) and the proxy (/itchiodownload.php?id=<id>&key=<key>), all
// answered as the real services answer, with any answer replaceable for fault cases.
//
//   TItchIoDouble itch;
//   itch.AddProject("game", 77, "My Game", {{"Amiga version", "game.lha", 501, 0, "lha bytes"}});
//   SetServices(itch.Services());
//   itch.ProjectPageUrl("game")  // http://maker.itch.test:<port>/game
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/net/services.h"
#include "support/testserver.h"

namespace orvani::test {

struct TItchUploadDouble {
  std::string DisplayName; // left out of the JSON when empty
  std::string FileName;
  int64_t Id = 0;
  int64_t Size = 0; // as the list announces it; 0: the body's length
  std::string Body; // what the proxy delivers for the upload
};

class TItchIoDouble {
public:
  static constexpr const char* kKey = "TestKey0123456789TestKey0123456789abcdef";
  static constexpr const char* kCreatorHost = "maker.itch.test";

  TItchIoDouble();

  // The services configuration aimed at this double (marketplace domain, interface host, proxy
  // host, key and the test host names), over base.
  TServices Services(TServices base = TServices()) const;
  // A project page on the creator's host, plus any extra path.
  std::string ProjectPageUrl(const std::string& project, const std::string& more = "") const;

  // A project with its id, title and uploads. An id of 0 leaves "id" out of the data.
  void AddProject(const std::string& project, int64_t id, const std::string& title,
                  const std::vector<TItchUploadDouble>& uploads);
  // Replaces the answer of a project's data.json or of a project id's upload list.
  void SetProjectData(const std::string& project, TScriptedAnswer answer);
  void SetUploadList(int64_t projectId, TScriptedAnswer answer);

  // The upload-list path of a project id, with the real key.
  static std::string UploadListPath(int64_t projectId);

  TTestServer& Server() { return server_; }

private:
  TTestServer server_;
  struct TState;
  std::shared_ptr<TState> state_;
};

} // namespace orvani::test
