// Certificates for HTTPS tests, made at test time with the program's own certificate generator:
// a test CA whose certificate is written to a PEM file (to be trusted through the services
// configuration's extra CA file), and server certificates that it signs.
#pragma once

#include "platform/amisslsockets.h"

#include <string>
#include <vector>

namespace orvani::test {

class TTestCA {
public:
  explicit TTestCA(const std::string& commonName = "Orvani Test CA");
  ~TTestCA(); // removes the PEM file and its directory
  TTestCA(const TTestCA&) = delete;
  TTestCA& operator=(const TTestCA&) = delete;

  const TGeneratedCertificate& Certificate() const { return ca_; }
  // The CA certificate as a PEM file in a private temporary directory.
  const std::string& PemFile() const { return pemFile_; }

  // A server certificate for these DNS names and IP addresses, signed by this CA.
  TGeneratedCertificate IssueServerCertificate(const std::vector<std::string>& dnsNames,
                                               const std::vector<std::string>& ipAddresses = {
                                                   "127.0.0.1"}) const;

private:
  TGeneratedCertificate ca_;
  std::string directory_;
  std::string pemFile_;
};

// The process-wide test CA, made on first use.
const TTestCA& SharedTestCA();
// A server certificate of SharedTestCA() for "wrp.test", "other.test", "localhost" and
// 127.0.0.1, made on first use.
const TGeneratedCertificate& SharedServerIdentity();

} // namespace orvani::test
