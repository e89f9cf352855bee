// The TLS layer of every HTTPS connection, OpenSSL under libcurl: whether secure connections are
// available at all, the per-thread initialisation, the client context set-up that each connection
// gets (generic TLS client method, server name indication, chain and host name always verified),
// and a generator of certificates.
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

typedef struct ssl_ctx_st SSL_CTX;

namespace orvani {

class TAmiSSLError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// libcurl's process-wide initialisation, done once (the first HTTP client or OpenAmiSSL does it).
void InitCurlLibrary();

// Program start: decides whether secure connections are available, that is whether libcurl uses
// the same OpenSSL as this program for TLS and OpenSSL initialises. `UseSSL` is derived from the
// answer, which is returned.
bool OpenAmiSSL();
// Program end: secure connections are unavailable afterwards (until OpenAmiSSL is called again).
void CloseAmiSSL();
// The decision of OpenAmiSSL; made on first ask when OpenAmiSSL was never called.
bool AmiSSLAvailable();

// Per-thread initialisation, called before every TLS use of a thread. Without TLS it raises
// TAmiSSLError "Could not initialize OpenSSL library". A thread is initialised once; a failure
// writes "Error Init AmiSSL" as a line to standard output and leaves the thread uninitialised, so
// that its next call tries again. The thread's state is cleaned up when it ends.
void MaybeInitSSLInterface();
bool SSLThreadInitialized();
// How many thread initialisations the process has done so far.
uint64_t SSLThreadInitCount();

// The TLS handler of one HTTPS connection (one hop of a transfer): it initialises the thread,
// installs itself as libcurl's context set-up hook and keeps the TLS error of the last failure.
class TAmiSSLSocketHandler {
public:
  // host: the name (or address) asked for, which the certificate must match and which goes out as
  // the server name. extraCaFile: a PEM file of further trusted CAs beside the system's, or empty.
  // Raises TAmiSSLError without TLS.
  TAmiSSLSocketHandler(std::string host, std::string extraCaFile);
  TAmiSSLSocketHandler(const TAmiSSLSocketHandler&) = delete;
  TAmiSSLSocketHandler& operator=(const TAmiSSLSocketHandler&) = delete;

  // Sets the verification options and the context hook on a libcurl easy handle (a CURL*). The
  // handler must outlive the transfer.
  void Attach(void* curlEasy);

  // The context set-up, run by libcurl for each new TLS connection: peer verification on, the host
  // name as the name to verify, the extra CA file loaded. False (with the last error set) when the
  // CA file cannot be loaded.
  bool InitContext(SSL_CTX* context);

  // Takes the oldest error of OpenSSL's error queue of this thread and clears the queue; the last
  // error text becomes OpenSSL's text for it (at most 256 bytes). True when there was an error.
  bool FetchErrorInfo();
  const std::string& LastErrorText() const { return lastErrorText_; }
  unsigned long LastErrorCode() const { return lastErrorCode_; }

private:
  std::string host_;
  std::string extraCaFile_;
  std::string lastErrorText_;
  unsigned long lastErrorCode_ = 0;
};

// What a generated certificate says about itself.
struct TCertificateRequest {
  std::string CommonName;
  std::string Organization = "Orvani";
  std::vector<std::string> DnsNames;    // subject alternative names
  std::vector<std::string> IpAddresses; // subject alternative names, e.g. "127.0.0.1"
  bool IsCA = false;
  int64_t NotBeforeSeconds = -3600;     // start of validity, relative to now
  int64_t ValidForSeconds = 30 * 86400; // length of validity from that start
  int KeyBits = 2048;
};

// A certificate and its private key, both as DER bytes.
struct TGeneratedCertificate {
  std::string CertificateDer;
  std::string PrivateKeyDer;
  std::string CertificatePem() const;
  std::string PrivateKeyPem() const;
};

// Makes RSA keys (public exponent 65537) and X.509 certificates whose validity dates are written
// as UTC times, signed with SHA-256. Raises TAmiSSLError when OpenSSL fails.
class TCertGenerator {
public:
  // Self-signed when issuer is null; otherwise signed by the issuer's key under its name.
  TGeneratedCertificate Generate(const TCertificateRequest& request,
                                 const TGeneratedCertificate* issuer = nullptr) const;
};

std::unique_ptr<TCertGenerator> CreateCertGenerator();

} // namespace orvani
