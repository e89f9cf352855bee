// The node interface between orvani-distributor and its orvani-render nodes: paths, the secret
// that guards them, the load report, and the random tokens and constant-time comparison both
// sides use. Every request carries "Authorization: Bearer <node secret>".
//
//   GET  /node/load                 -> 200, the load report as JSON
//   POST /node/sessions/accept      body: a session token -> 204; 503 when the node is full
//   POST /node/sessions/revoke      body: a session token -> 200 {"tabClosed":bool}; 404 unknown
//   POST /node/sessions/revoke-all  -> 200 {"revoked":n}
//
// A request without the right secret gets 401 and nothing else.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace orvani::distributor {

inline constexpr const char* kNodeLoadPath = "/node/load";
inline constexpr const char* kNodeAcceptPath = "/node/sessions/accept";
inline constexpr const char* kNodeRevokePath = "/node/sessions/revoke";
inline constexpr const char* kNodeRevokeAllPath = "/node/sessions/revoke-all";

// A node secret shorter than this is refused by both sides.
inline constexpr size_t kMinNodeSecretBytes = 16;
// Session tokens are this many random bytes, written as hex.
inline constexpr size_t kSessionTokenBytes = 32;

// What a node reports about itself.
struct TNodeLoad {
  std::string Address;     // host:port where clients reach its rendering server
  int Sessions = 0;        // session tokens it accepts now
  int Tabs = 0;            // open client tabs
  int MaxSessions = 0;     // how many sessions it takes
  int64_t MemoryBytes = 0; // proportional set size of the server and its browser
};

std::string WriteNodeLoad(const TNodeLoad& load);
// The report, or nothing when the text is no such report.
std::optional<TNodeLoad> ReadNodeLoad(const std::string& json);

// The value of the "Authorization" header for a secret, and whether a header value carries it.
// The comparison takes the same time whatever part of a guess is right.
std::string NodeAuthorization(const std::string& secret);
bool AuthorizationCarries(const std::string& headerValue, const std::string& secret);

// Equal texts, compared through their SHA-256 digests in a time that tells nothing of where
// they differ or how long the expected one is.
bool SameSecret(const std::string& given, const std::string& expected);

// The SHA-256 digest of a text (raw bytes): how a node keeps its session tokens, so that looking
// one up takes a time that says nothing about the tokens it holds.
std::string Sha256(const std::string& text);

// Fresh random bytes from OpenSSL's generator, as lower-case hex. Raises std::runtime_error when
// the generator fails.
std::string RandomHex(size_t bytes);

// A session token as RandomHex(kSessionTokenBytes) makes it: 64 hex digits.
bool LooksLikeSessionToken(const std::string& text);

} // namespace orvani::distributor
