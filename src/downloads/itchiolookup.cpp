#include "downloads/itchiolookup.h"

#include <cstdio>
#include <exception>
#include <nlohmann/json.hpp>
#include <sstream>

#include "downloads/pageoffer.h"
#include "platform/net/httpclient.h"

namespace orvani {

namespace {

using nlohmann::json;

std::vector<std::string> NonEmptyPieces(const std::string& text, char separator) {
  std::vector<std::string> pieces;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find(separator, start);
    if (end == std::string::npos) {
      end = text.size();
    }
    if (end > start) {
      pieces.push_back(text.substr(start, end - start));
    }
    start = end + 1;
  }
  return pieces;
}

bool OnlyBlanks(const std::string& text) {
  return text.find_first_not_of(" \t\r\n") == std::string::npos;
}

std::string StringField(const json& object, const char* name) {
  const auto it = object.find(name);
  return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

int64_t IntegerField(const json& object, const char* name) {
  const auto it = object.find(name);
  if (it == object.end() || !it->is_number_integer()) {
    return 0;
  }
  if (it->is_number_unsigned() && it->get<uint64_t>() > uint64_t{INT64_MAX}) {
    return 0; // no size or id of this world
  }
  return it->get<int64_t>();
}

// GETs url and returns the body. Failures come back with the key masked.
std::string Fetch(THttpClient& client, const std::string& url, const std::string& key) {
  std::ostringstream body;
  try {
    client.Get(url, body);
  } catch (const std::exception& error) {
    throw TItchLookupError(MaskKey(error.what(), key));
  }
  return body.str();
}

// The parser's message may quote the answer, and an answer may echo the request: masked too.
json ParseJson(const std::string& body, const std::string& url, const std::string& key) {
  try {
    return json::parse(body);
  } catch (const json::parse_error& error) {
    throw TItchLookupError(MaskKey("Not a JSON answer from " + url + ": " + error.what(), key));
  }
}

} // namespace

std::string MaskKey(const std::string& text, const std::string& key) {
  if (key.empty()) {
    return text;
  }
  std::string result = text;
  for (std::size_t at = result.find(key); at != std::string::npos;
       at = result.find(key, at + std::char_traits<char>::length(kMaskedKey))) {
    result.replace(at, key.size(), kMaskedKey);
  }
  return result;
}

std::string ItchProjectDataUrl(const std::string& pageUrl) {
  const std::vector<std::string> pieces = NonEmptyPieces(pageUrl, '/');
  if (pieces.size() < 3) {
    return {};
  }
  return pieces[0] + "//" + pieces[1] + "/" + pieces[2] + "/data.json";
}

std::string ItchUploadListUrl(int64_t projectId, const TServices& services) {
  return services.ItchApiHost + "/api/1/" + services.ItchApiKey + "/game/" +
         std::to_string(projectId) + "/uploads";
}

std::string ItchProxyUrl(int64_t uploadId, const TServices& services) {
  return services.MakerHost + "/itchiodownload.php?id=" + std::to_string(uploadId) +
         "&key=" + services.ItchApiKey;
}

TItchProject LookUpItchProject(const std::string& pageUrl, const TServices& services,
                               const TItchLookupOptions& options) {
  TItchProject project;
  const std::string& key = services.ItchApiKey;
  const std::string dataUrl = ItchProjectDataUrl(pageUrl);
  if (dataUrl.empty()) {
    project.Message = "Not a valid itch.io link " + pageUrl;
    return project;
  }

  THttpClient client;
  client.SetRequestHeader("User-Agent", options.UserAgent);
  client.AllowRedirects = true;
  client.TimeoutMs = options.RequestTimeoutMs;
  client.ConnectTimeoutMs = options.ConnectTimeoutMs;
  const int64_t limit = options.MaxAnswerBytes;
  client.OnDataReceived = [limit](int64_t received, int64_t announced) {
    if (received > limit || announced > limit) {
      throw TItchLookupError("The answer is larger than " + std::to_string(limit) + " bytes");
    }
  };

  const std::string dataBody = Fetch(client, dataUrl, key);
  if (OnlyBlanks(dataBody)) {
    project.Message = "Itch.io responds error - " + dataUrl;
    return project;
  }
  const json data = ParseJson(dataBody, dataUrl, key);
  const int64_t projectId = data.is_object() ? IntegerField(data, "id") : 0;
  project.Title = data.is_object() ? StringField(data, "title") : std::string();
  if (projectId == 0) {
    project.Message = "Itch.io GameID not found - " + dataUrl;
    return project;
  }

  const std::string listUrl = ItchUploadListUrl(projectId, services);
  project.ShownUploadListUrl = MaskKey(listUrl, key);
  const std::string listBody = Fetch(client, listUrl, key);
  if (OnlyBlanks(listBody)) {
    project.Message = "Error get uploads - " + project.ShownUploadListUrl;
    return project;
  }
  const json list = ParseJson(listBody, listUrl, key);
  const auto uploads = list.is_object() ? list.find("uploads") : list.end();
  if (!list.is_object() || uploads == list.end() || !uploads->is_array()) {
    project.Message = "Error get uploads entry - " + project.ShownUploadListUrl;
    return project;
  }
  for (const json& entry : *uploads) {
    if (!entry.is_object()) {
      continue;
    }
    project.Uploads.push_back({StringField(entry, "display_name"), StringField(entry, "filename"),
                               IntegerField(entry, "id"), IntegerField(entry, "size")});
  }
  return project;
}

std::string SizeScale(int64_t size) {
  if (size < 1024) {
    return std::to_string(size) + " B";
  }
  static const char* const units[] = {" kB", " MB", " GB"};
  double value = static_cast<double>(size) / 1024.0;
  int unit = 0;
  while (unit < 2 && value >= 1024.0) {
    value /= 1024.0;
    ++unit;
  }
  char text[64];
  std::snprintf(text, sizeof text, "%.1f%s", value, units[unit]);
  return text;
}

std::string ChooserRowText(const TItchUpload& upload) {
  return upload.DisplayName.empty() ? upload.FileName : upload.DisplayName;
}

std::string ChooserButtonLabel(const TItchUpload& upload) {
  const std::string size = SizeScale(upload.Size);
  if (upload.DisplayName.empty()) {
    return "Download " + size;
  }
  return "Download " + upload.FileName + " " + size;
}

std::string ChooserStartingName(const std::string& fileName) {
  // A name from the marketplace is only a name: any directory part in it is dropped.
  const std::size_t slash = fileName.find_last_of("/\\");
  const std::string name = slash == std::string::npos ? fileName : fileName.substr(slash + 1);
  constexpr std::size_t kMaxStem = 25;
  if (name.size() <= kMaxStem) {
    return name;
  }
  const std::size_t dot = name.rfind('.');
  const bool hasExtension = dot != std::string::npos && dot > 0;
  const std::string stem = hasExtension ? name.substr(0, dot) : name;
  const std::string extension = hasExtension ? name.substr(dot) : std::string();
  return CutUtf8(stem, kMaxStem) + extension;
}

} // namespace orvani
