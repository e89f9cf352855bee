// Test CA and server certificates made with the program's certificate generator.
#include "support/testcerts.h"

#include "support/testserver.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <unistd.h>

namespace orvani::test {

TTestCA::TTestCA(const std::string& commonName) {
  TCertificateRequest request;
  request.CommonName = commonName;
  request.IsCA = true;
  ca_ = CreateCertGenerator()->Generate(request);

  const char* tmp = std::getenv("TMPDIR");
  // An unset or empty TMPDIR falls back to /tmp. mkdtemp replaces the six X characters in this
  // buffer, so after the call the pattern holds the real directory path.
  std::string pattern =
      std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/orvani-testca-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) {
    throw std::runtime_error("cannot make a directory for the test CA");
  }
  directory_ = pattern;
  pemFile_ = directory_ + "/ca.pem";
  std::ofstream file(pemFile_, std::ios::binary);
  file << ca_.CertificatePem();
  if (!file) {
    throw std::runtime_error("cannot write " + pemFile_);
  }
}

TTestCA::~TTestCA() {
  // The file has to go first, because rmdir removes only an empty directory.
  std::remove(pemFile_.c_str());
  rmdir(directory_.c_str());
}

TGeneratedCertificate
TTestCA::IssueServerCertificate(const std::vector<std::string>& dnsNames,
                                const std::vector<std::string>& ipAddresses) const {
  TCertificateRequest request;
  // The first DNS name doubles as the common name; a certificate for IP addresses alone gets a
  // fixed one.
  request.CommonName = dnsNames.empty() ? std::string("test server") : dnsNames.front();
  request.DnsNames = dnsNames;
  request.IpAddresses = ipAddresses;
  return CreateCertGenerator()->Generate(request, &ca_);
}

const TTestCA& SharedTestCA() {
  // A function-local static is built once even when several threads ask at the same time, and its
  // PEM file stays until the statics are destroyed at normal program exit.
  static const TTestCA ca;
  return ca;
}

const TGeneratedCertificate& SharedServerIdentity() {
  static const TGeneratedCertificate identity =
      SharedTestCA().IssueServerCertificate({kTestHost, kOtherTestHost, "localhost"});
  return identity;
}

} // namespace orvani::test
