// The node interface's load report, secret check and random tokens.
#include "distributor/nodewire.h"

#include <nlohmann/json.hpp>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <stdexcept>
#include <vector>

namespace orvani::distributor {

// Gives both sides of the node interface their shared pieces: the load report as JSON, the
// authorization header and random tokens. WriteNodeLoad and ReadNodeLoad must agree on the key
// names, so they change together. AuthorizationCarries strips the prefix and leaves the comparison
// to SameSecret, which works on the digests made here. A digest is 32 raw bytes, not printable
// text, and a failure in OpenSSL raises.
std::string Sha256(const std::string& text) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_Digest(text.data(), text.size(), digest, &length, EVP_sha256(), nullptr) != 1) {
    throw std::runtime_error("SHA-256 failed");
  }
  return std::string(reinterpret_cast<const char*>(digest), length);
}

namespace {

constexpr const char* kBearerPrefix = "Bearer ";

} // namespace

std::string WriteNodeLoad(const TNodeLoad& load) {
  nlohmann::json json = {{"address", load.Address},
                         {"sessions", load.Sessions},
                         {"tabs", load.Tabs},
                         {"maxSessions", load.MaxSessions},
                         {"memoryBytes", load.MemoryBytes}};
  return json.dump();
}

std::optional<TNodeLoad> ReadNodeLoad(const std::string& text) {
  const nlohmann::json json = nlohmann::json::parse(text, nullptr, false);
  if (!json.is_object()) {
    return std::nullopt;
  }
  // Accepts whole numbers from 0 up: a missing key, 1.5, "3" or -1 makes the whole report invalid.
  auto number = [&](const char* name) {
    auto it = json.find(name);
    return it != json.end() && it->is_number_integer() && it->get<int64_t>() >= 0;
  };
  auto address = json.find("address");
  // All five fields are required, and the address may not be empty. Keys beyond these are ignored,
  // so a report may carry more.
  if (address == json.end() || !address->is_string() || address->get<std::string>().empty() ||
      !number("sessions") || !number("tabs") || !number("maxSessions") || !number("memoryBytes")) {
    return std::nullopt;
  }
  TNodeLoad load;
  load.Address = address->get<std::string>();
  load.Sessions = json["sessions"].get<int>();
  load.Tabs = json["tabs"].get<int>();
  load.MaxSessions = json["maxSessions"].get<int>();
  load.MemoryBytes = json["memoryBytes"].get<int64_t>();
  return load;
}

std::string NodeAuthorization(const std::string& secret) {
  return kBearerPrefix + secret;
}

bool AuthorizationCarries(const std::string& headerValue, const std::string& secret) {
  const std::string prefix = kBearerPrefix;
  // The length check comes first, so a 15-byte secret matches no header, not even one that repeats
  // it exactly. The prefix is case-sensitive.
  if (secret.size() < kMinNodeSecretBytes || !headerValue.starts_with(prefix)) {
    return false;
  }
  return SameSecret(headerValue.substr(prefix.size()), secret);
}

bool SameSecret(const std::string& given, const std::string& expected) {
  // Digests have one length, so the time tells neither where the texts differ nor how long the
  // expected one is.
  const std::string a = Sha256(given);
  const std::string b = Sha256(expected);
  return CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

std::string RandomHex(size_t bytes) {
  std::vector<unsigned char> random(bytes);
  // RAND_bytes gives 1 only on success; otherwise the buffer must not be used as a token.
  if (RAND_bytes(random.data(), static_cast<int>(random.size())) != 1) {
    throw std::runtime_error("The random generator failed");
  }
  static const char* const kHex = "0123456789abcdef";
  std::string text;
  text.reserve(bytes * 2);
  for (unsigned char b : random) {
    // The high four bits come first, so byte 0xA7 becomes "a7". Two digits per byte turn 32 bytes
    // into 64 characters.
    text.push_back(kHex[b >> 4]);
    text.push_back(kHex[b & 15]);
  }
  return text;
}

bool LooksLikeSessionToken(const std::string& text) {
  if (text.size() != kSessionTokenBytes * 2) {
    return false;
  }
  for (char c : text) {
    // Upper-case digits are refused because RandomHex writes lower case. This checks the form
    // alone and says nothing of whether the token is in use.
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) {
      return false;
    }
  }
  return true;
}

} // namespace orvani::distributor
