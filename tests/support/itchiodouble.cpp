#include "support/itchiodouble.h"

#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>

namespace orvani::test {

// The proxy's uploads by id, read on the server's connection threads.
struct TItchIoDouble::TState {
  std::mutex Mutex;
  std::map<int64_t, std::string> Bodies;
};

namespace {

std::string QueryValue(const std::string& query, const std::string& name) {
  std::size_t start = 0;
  while (start <= query.size()) {
    std::size_t end = query.find('&', start);
    if (end == std::string::npos)
      end = query.size();
    const std::string pair = query.substr(start, end - start);
    if (pair.rfind(name + "=", 0) == 0)
      return pair.substr(name.size() + 1);
    start = end + 1;
  }
  return {};
}

} // namespace

TItchIoDouble::TItchIoDouble() : state_(std::make_shared<TState>()) {
  std::shared_ptr<TState> state = state_;
  server_.SetHandler([state](const TRecordedRequest& request) {
    if (request.Path != "/itchiodownload.php")
      return TScriptedAnswer::WithStatus(404, "Not Found");
    if (QueryValue(request.Query, "key") != kKey)
      return TScriptedAnswer::WithStatus(403, "Forbidden", "invalid key");
    int64_t id = 0;
    try {
      id = std::stoll(QueryValue(request.Query, "id"));
    } catch (const std::exception&) {
      return TScriptedAnswer::WithStatus(400, "Bad Request");
    }
    std::lock_guard<std::mutex> lock(state->Mutex);
    const auto body = state->Bodies.find(id);
    if (body == state->Bodies.end())
      return TScriptedAnswer::WithStatus(404, "Not Found");
    return TScriptedAnswer::Text(body->second, "application/octet-stream");
  });
}

TServices TItchIoDouble::Services(TServices base) const {
  const std::string port = std::to_string(server_.Port());
  // A creator's page is http://maker.itch.test:<port>/...: the domain text holds the port.
  base.ItchDomain = "itch.test:" + port;
  base.ItchApiHost = server_.Url("");
  base.ItchMainHost = server_.Url("");
  base.MakerHost = server_.Url("");
  base.ItchApiKey = kKey;
  base.TestHosts.emplace_back(kCreatorHost, "127.0.0.1");
  return base;
}

std::string TItchIoDouble::ProjectPageUrl(const std::string& project,
                                          const std::string& more) const {
  return server_.Url("/" + project + more, kCreatorHost);
}

std::string TItchIoDouble::UploadListPath(int64_t projectId) {
  return "/api/1/" + std::string(kKey) + "/game/" + std::to_string(projectId) + "/uploads";
}

void TItchIoDouble::AddProject(const std::string& project, int64_t id, const std::string& title,
                               const std::vector<TItchUploadDouble>& uploads) {
  nlohmann::json data = {{"title", title}, {"cover_image", "https://img.example/cover.png"}};
  if (id != 0)
    data["id"] = id;
  SetProjectData(project, TScriptedAnswer::Text(data.dump(), "application/json"));

  nlohmann::json list = nlohmann::json::array();
  for (const TItchUploadDouble& upload : uploads) {
    nlohmann::json entry = {
        {"id", upload.Id},
        {"filename", upload.FileName},
        {"size", upload.Size != 0 ? upload.Size : static_cast<int64_t>(upload.Body.size())},
        {"game_id", id}};
    if (!upload.DisplayName.empty())
      entry["display_name"] = upload.DisplayName;
    list.push_back(entry);
    std::lock_guard<std::mutex> lock(state_->Mutex);
    state_->Bodies[upload.Id] = upload.Body;
  }
  SetUploadList(
      id, TScriptedAnswer::Text(nlohmann::json{{"uploads", list}}.dump(), "application/json"));
}

void TItchIoDouble::SetProjectData(const std::string& project, TScriptedAnswer answer) {
  server_.Answer("GET", "/" + project + "/data.json", std::move(answer));
}

void TItchIoDouble::SetUploadList(int64_t projectId, TScriptedAnswer answer) {
  server_.Answer("GET", UploadListPath(projectId), std::move(answer));
}

} // namespace orvani::test
