// The session tokens a node accepts, as the distributor hands them out: each gets a client key
// of its own ("session <n>"), under which the server keeps that client's tab. Tokens are kept as
// SHA-256 digests and looked up by them, so neither a lookup's time nor a memory dump gives a
// token away, and a token never reaches a log line (its key does).
#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace orvani::render {

class TSessionTokens {
public:
  // required: the server takes no client without a token (it serves a distributor).
  explicit TSessionTokens(bool required) : required_(required) {}

  bool Required() const { return required_; }

  // Accepts a token; false when maxSessions are accepted already (a token known already is
  // accepted again and keeps its key).
  bool Accept(const std::string& token, size_t maxSessions);
  // The client key of an accepted token.
  std::optional<std::string> KeyOf(const std::string& token) const;
  // Forgets a token and returns its key, so that its tab can be closed.
  std::optional<std::string> Revoke(const std::string& token);
  // Forgets every token and returns their keys.
  std::vector<std::string> RevokeAll();
  size_t Count() const;

private:
  const bool required_;
  mutable std::mutex mutex_;
  std::map<std::string, std::string> keys_; // token digest -> client key
  int nextNumber_ = 1;
};

} // namespace orvani::render
