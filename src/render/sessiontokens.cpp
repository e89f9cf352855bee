// Accepted session tokens, by digest.
#include "render/sessiontokens.h"

#include "distributor/nodewire.h"

namespace orvani::render {

using distributor::Sha256;

bool TSessionTokens::Accept(const std::string& token, size_t maxSessions) {
  // The digest is made before the lock is taken, so hashing a token doesn't hold up other threads.
  const std::string digest = Sha256(token);
  std::lock_guard<std::mutex> lock(mutex_);
  // This test comes before the limit, so a token already known gets in even when the list is full.
  if (keys_.contains(digest)) {
    return true;
  }
  if (keys_.size() >= maxSessions) {
    return false;
  }
  // The counter never goes back, so a token revoked and then accepted again gets a new key:
  // "session 1" at first, "session 2" later.
  keys_[digest] = "session " + std::to_string(nextNumber_++);
  return true;
}

std::optional<std::string> TSessionTokens::KeyOf(const std::string& token) const {
  const std::string digest = Sha256(token);
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = keys_.find(digest);
  return it == keys_.end() ? std::nullopt : std::optional<std::string>(it->second);
}

std::optional<std::string> TSessionTokens::Revoke(const std::string& token) {
  const std::string digest = Sha256(token);
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = keys_.find(digest);
  if (it == keys_.end()) {
    return std::nullopt;
  }
  // Copied out first, because erase destroys the string that the iterator refers to.
  std::string key = it->second;
  keys_.erase(it);
  return key;
}

std::vector<std::string> TSessionTokens::RevokeAll() {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<std::string> keys;
  for (const auto& [digest, key] : keys_) {
    keys.push_back(key);
  }
  keys_.clear();
  return keys;
}

size_t TSessionTokens::Count() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return keys_.size();
}

} // namespace orvani::render
