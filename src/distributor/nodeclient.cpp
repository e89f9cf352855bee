// Requests to a node's interface over the project's HTTP client.
#include "distributor/nodeclient.h"

#include <nlohmann/json.hpp>

#include <sstream>
#include <stdexcept>

#include "platform/net/httpclient.h"

namespace orvani::distributor {

namespace {

// Turns each call on a node into one HTTP request and its status into a result. Load, Accept,
// Revoke and RevokeAll go through Call, which makes a new client each time, so requests share
// nothing but the constant settings. Statuses a method does not expect become this error, which
// names the action and the status but not the token or the body.
std::runtime_error Unexpected(const std::string& what, int status) {
  return std::runtime_error(what + " answered with status " + std::to_string(status));
}

} // namespace

TNodeClient::TNodeClient(std::string baseUrl, std::string secret, uint32_t timeoutMs)
    : baseUrl_(std::move(baseUrl)), secret_(std::move(secret)), timeoutMs_(timeoutMs) {}

TNodeClient::TReply TNodeClient::Call(const std::string& method, const std::string& path,
                                      const std::string& body) const {
  THttpClient http;
  http.TimeoutMs = timeoutMs_;
  http.ConnectTimeoutMs = timeoutMs_;
  // Caps a reply at 64 KiB (65536 bytes); the interface's answers are a small JSON object or
  // nothing of use.
  http.MaxBodyBytes = 64 * 1024;
  http.SetRequestHeader("Authorization", NodeAuthorization(secret_));
  std::ostringstream answer;
  // Anything but "GET" is sent as a POST, and a GET leaves body unused.
  if (method == "GET") {
    http.Get(baseUrl_ + path, answer);
  } else {
    http.Post(baseUrl_ + path, "text/plain", body, answer);
  }
  return {http.ResponseStatusCode(), answer.str()};
}

TNodeLoad TNodeClient::Load() const {
  TReply reply = Call("GET", kNodeLoadPath, "");
  if (reply.Status != 200) {
    throw Unexpected("The load report", reply.Status);
  }
  auto load = ReadNodeLoad(reply.Body);
  if (!load) {
    throw std::runtime_error("The load report could not be read");
  }
  return *load;
}

bool TNodeClient::Accept(const std::string& token) const {
  TReply reply = Call("POST", kNodeAcceptPath, token);
  if (reply.Status == 204) {
    return true;
  }
  // A full node is an ordinary result, so a caller can tell it from a node that failed, which
  // raises.
  if (reply.Status == 503) {
    return false;
  }
  throw Unexpected("Accepting a session", reply.Status);
}

bool TNodeClient::Revoke(const std::string& token) const {
  TReply reply = Call("POST", kNodeRevokePath, token);
  if (reply.Status == 404) {
    return false;
  }
  if (reply.Status != 200) {
    throw Unexpected("Revoking a session", reply.Status);
  }
  // The false makes a bad body a discarded value instead of an exception. That is no object, so it
  // reads as false, as does an object without the key.
  const nlohmann::json json = nlohmann::json::parse(reply.Body, nullptr, false);
  return json.is_object() && json.value("tabClosed", false);
}

int TNodeClient::RevokeAll() const {
  TReply reply = Call("POST", kNodeRevokeAllPath, "");
  if (reply.Status != 200) {
    throw Unexpected("Revoking all sessions", reply.Status);
  }
  const nlohmann::json json = nlohmann::json::parse(reply.Body, nullptr, false);
  // A 200 whose body is no object counts as 0 revoked.
  return json.is_object() ? json.value("revoked", 0) : 0;
}

} // namespace orvani::distributor
