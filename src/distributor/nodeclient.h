// The distributor's side of the node interface (distributor/nodewire.h): asks one node for its
// load, and has it accept or revoke session tokens. Every call is bounded by a time-out and
// raises std::runtime_error when the node cannot be reached or answers out of turn; the message
// never holds the secret or a token.
#pragma once

#include <cstdint>
#include <string>

#include "distributor/nodewire.h"

namespace orvani::distributor {

class TNodeClient {
public:
  // baseUrl: the node interface, "http://host:port".
  TNodeClient(std::string baseUrl, std::string secret, uint32_t timeoutMs);

  const std::string& BaseUrl() const { return baseUrl_; }

  TNodeLoad Load() const;
  // True when the node accepted the token, false when it is full.
  bool Accept(const std::string& token) const;
  // True when the node closed the session's tab (false: it had none open); an unknown token
  // counts as revoked already.
  bool Revoke(const std::string& token) const;
  // Revokes every session token of the node; returns how many there were.
  int RevokeAll() const;

private:
  struct TReply {
    int Status = 0;
    std::string Body;
  };
  TReply Call(const std::string& method, const std::string& path, const std::string& body) const;

  const std::string baseUrl_;
  const std::string secret_;
  const uint32_t timeoutMs_;
};

} // namespace orvani::distributor
