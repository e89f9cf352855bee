#include "render/serverroutes.h"

#include <algorithm>
#include <cstdint>

#include "protocol/wrpwire.h"
#include "render/listenaddress.h"
#include "render/pageanswerwriter.h"

namespace orvani::render {

TRoute RouteOf(const std::string& path) {
  if (path == "/") {
    return TRoute::Page; // POST; a GET of it is the version text
  }
  const std::pair<const char*, TRoute> prefixes[] = {
      {wire::kMapPrefix, TRoute::Click},       {wire::kPosPrefix, TRoute::Position},
      {wire::kPicturePrefix, TRoute::Picture}, {wire::kDownloadPrefix, TRoute::Download},
      {"/start/", TRoute::StartPage},
  };
  for (const auto& [prefix, route] : prefixes) {
    if (path.starts_with(prefix)) {
      return route;
    }
  }
  return path == wire::kClipPath ? TRoute::Clipboard : TRoute::None;
}

std::string NameBetween(const std::string& path, const std::string& prefix,
                        const std::string& suffix) {
  if (!path.starts_with(prefix) || !path.ends_with(suffix) ||
      path.size() <= prefix.size() + suffix.size()) {
    return "";
  }
  return path.substr(prefix.size(), path.size() - prefix.size() - suffix.size());
}

THttpResponse Text(const std::string& body, int status) {
  return THttpResponse::Text(status, body);
}

THttpResponse Error(const std::string& text) {
  return Text(WriteErrorAnswer(text));
}

std::pair<int, int> PngSize(const std::string& png) {
  if (png.size() < 24 || png.compare(1, 3, "PNG") != 0) {
    return {0, 0};
  }
  auto be32 = [&](size_t at) {
    return (static_cast<uint32_t>(static_cast<unsigned char>(png[at])) << 24) |
           (static_cast<uint32_t>(static_cast<unsigned char>(png[at + 1])) << 16) |
           (static_cast<uint32_t>(static_cast<unsigned char>(png[at + 2])) << 8) |
           static_cast<uint32_t>(static_cast<unsigned char>(png[at + 3]));
  };
  return {static_cast<int>(be32(16)), static_cast<int>(be32(20))};
}

bool IsLoopbackHost(std::string host) {
  if (host.starts_with("[")) {
    host = host.substr(1, host.find(']') - 1);
  } else if (std::count(host.begin(), host.end(), ':') == 1) {
    host = host.substr(0, host.find(':'));
  }
  return host == "localhost" || IsLoopbackAddress(host);
}

std::string WebPageRefusal(const THttpRequest& req, bool tokenless) {
  const std::string site = req.Header("Sec-Fetch-Site");
  const std::string origin = req.Header("Origin");
  const std::string host = req.Header("Host");
  if ((!site.empty() && site != "same-origin" && site != "none") ||
      (!origin.empty() && origin != "http://" + host)) {
    return "Requests sent by web pages are refused\n";
  }
  if (tokenless && !host.empty() && !IsLoopbackHost(host)) {
    return "Without a token this server answers only requests to a loopback address\n";
  }
  return "";
}

bool SameToken(const std::string& given, const std::string& token) {
  if (given.size() != token.size()) {
    return false;
  }
  unsigned char diff = 0;
  for (size_t i = 0; i < given.size(); ++i) {
    diff |= static_cast<unsigned char>(given[i] ^ token[i]);
  }
  return diff == 0;
}

} // namespace orvani::render
