// The TLS layer: HTTPS against the local test server with certificates made at test time, name and
// chain checks, server name indication, per-thread initialisation, TLS switched off, and the
// certificate generator itself.
#include "platform/amisslsockets.h"
#include "platform/net/httpclient.h"

#include "support/testcerts.h"
#include "support/testserver.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/rsa.h>
#include <openssl/x509v3.h>

#include <sstream>
#include <thread>

namespace orvani {
namespace {

using test::kOtherTestHost;
using test::kTestHost;
using test::SharedServerIdentity;
using test::SharedTestCA;
using test::TScriptedAnswer;
using test::TTestServer;

// Runs each TLS test against a local HTTPS server with scripted answers, so a test can compare
// what the client got with what the server saw: requests, server names and connections. The
// services (test hosts, extra CA file) and the open TLS library outlive a single test, so SetUp
// puts both in place and TearDown resets them. A test that needs other services copies the current
// ones, edits the copy and sets it before its first request. The generator test at the end uses no
// server and reads the certificates with OpenSSL directly.
class TlsTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(OpenAmiSSL()) << "this machine's libcurl has no OpenSSL backend";
    test::UseTestServices();
    server.Answer("GET", "/", TScriptedAnswer::Text("secure"));
  }
  void TearDown() override {
    // A test may have closed TLS, so it is opened again here, before the default services replace
    // the test ones.
    OpenAmiSSL();
    SetServices(TServices());
  }

  // The error text of a GET, "" when it succeeded.
  static std::string GetError(const std::string& url) {
    // Only THttpError becomes text. Another exception type leaves this helper, and in a worker
    // thread that would end the whole process.
    THttpClient client;
    std::ostringstream out;
    try {
      client.Get(url, out);
      return {};
    } catch (const THttpError& error) {
      return error.what();
    }
  }

  // GoogleTest builds a new fixture for each test, so the request and connection counts start from
  // zero every time.
  TTestServer server{SharedServerIdentity()};
};

TEST_F(TlsTest, AcceptsAServerOfTheTrustedTestCAAndSendsTheServerName) {
  THttpClient client;
  std::ostringstream out;
  client.Get(server.Url("/", kTestHost), out);
  EXPECT_EQ(out.str(), "secure");
  ASSERT_EQ(server.RequestCount(), 1u);
  EXPECT_EQ(server.Requests()[0].ServerName, kTestHost);
  EXPECT_EQ(server.ServerNames(), std::vector<std::string>{kTestHost});
}

TEST_F(TlsTest, AnAddressIsCheckedAgainstTheCertificatesAddressesAndSendsNoServerName) {
  EXPECT_EQ(GetError(server.Url("/", "127.0.0.1")), "");
  ASSERT_EQ(server.RequestCount(), 1u);
  EXPECT_EQ(server.Requests()[0].ServerName, "");
}

TEST_F(TlsTest, EachRedirectHopHasItsOwnServerNameAndCheck) {
  // Both hops reach the same server under different names, so the second name shows up only if the
  // client makes a new handshake for it.
  server.Answer("GET", "/start", TScriptedAnswer::Redirect(302, server.Url("/", kOtherTestHost)));
  THttpClient client;
  client.AllowRedirects = true;
  std::ostringstream out;
  client.Get(server.Url("/start", kTestHost), out);
  EXPECT_EQ(out.str(), "secure");
  EXPECT_EQ(server.ServerNames(), (std::vector<std::string>{kTestHost, kOtherTestHost}));
}

TEST_F(TlsTest, RefusesACertificateForAnotherName) {
  TServices services = Services();
  // The name must resolve to the server, so that the request fails at the name check and not at
  // the lookup.
  services.TestHosts.emplace_back("wrong.test", "127.0.0.1");
  SetServices(services);
  std::string error = GetError(server.Url("/", "wrong.test"));
  EXPECT_NE(error, "");
  EXPECT_NE(error.find("SSL"), std::string::npos) << error;
  // The client sends the server name in its first handshake message, before it sees the
  // certificate. The name is therefore recorded although no request arrives.
  EXPECT_EQ(server.RequestCount(), 0u);
  EXPECT_EQ(server.ServerNames(), std::vector<std::string>{"wrong.test"});

  // A refused handshake leaves nothing behind: the same client then connects afresh.
  THttpClient client;
  std::ostringstream out;
  EXPECT_THROW(client.Get(server.Url("/", "wrong.test"), out), THttpError);
  client.Get(server.Url("/", kTestHost), out);
  EXPECT_EQ(out.str(), "secure");
}

TEST_F(TlsTest, RefusesCertificatesThatDoNotVerify) {
  test::TTestCA unknownCA("Unknown CA");
  TCertificateRequest expired;
  expired.CommonName = kTestHost;
  expired.DnsNames = {kTestHost};
  // Starts three days back and lasts one day, so it ended two days ago: -259200 + 86400 = -172800
  // seconds.
  expired.NotBeforeSeconds = -3 * 86400;
  expired.ValidForSeconds = 86400;
  struct Case {
    const char* name;
    TGeneratedCertificate identity;
  };
  // The expired certificate is signed by the trusted test CA and carries the right name, which
  // leaves its dates as the reason for refusal.
  const Case cases[] = {
      {"signed by an unknown CA", unknownCA.IssueServerCertificate({kTestHost})},
      {"expired", CreateCertGenerator()->Generate(expired, &SharedTestCA().Certificate())},
      {"self-signed", CreateCertGenerator()->Generate(expired)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TTestServer untrusted(c.identity);
    untrusted.Answer("GET", "/", TScriptedAnswer::Text("must not be read"));
    std::string error = GetError(untrusted.Url("/", kTestHost));
    // The word tells a refused certificate from a failed connection, which would also give an
    // error and no request.
    EXPECT_NE(error.find("certificate"), std::string::npos) << error;
    EXPECT_EQ(untrusted.RequestCount(), 0u);
  }
}

TEST_F(TlsTest, WithoutTheExtraCAFileTheTestCAIsNotTrusted) {
  TServices services = Services();
  // Only the CA file goes; the test hosts stay, so the name still leads to the server.
  services.ExtraCaFile.clear();
  SetServices(services);
  EXPECT_NE(GetError(server.Url("/", kTestHost)), "");
  EXPECT_EQ(server.RequestCount(), 0u);
}

TEST_F(TlsTest, AnUnreadableExtraCAFileIsReported) {
  TServices services = Services();
  services.ExtraCaFile = "/nonexistent/ca.pem";
  SetServices(services);
  std::string error = GetError(server.Url("/", kTestHost));
  EXPECT_NE(error.find("/nonexistent/ca.pem"), std::string::npos) << error;
  EXPECT_EQ(server.RequestCount(), 0u);
}

TEST_F(TlsTest, EachThreadIsInitialisedOnce) {
  auto twoRequests = [this](bool& before, bool& after) {
    // The flag belongs to the calling thread, so it has to be read inside the worker, before and
    // after the requests.
    before = SSLThreadInitialized();
    for (int i = 0; i < 2; ++i) {
      THttpClient client;
      std::ostringstream out;
      client.Get(server.Url("/", kTestHost), out);
    }
    after = SSLThreadInitialized();
  };
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    // Earlier tests may have raised the counter, so each round compares with its own starting
    // value: two requests on a new thread add one, not two.
    uint64_t count = SSLThreadInitCount();
    // Both flags start at the opposite of the expected value, so a worker that did not set them
    // fails the test.
    bool before = true;
    bool after = false;
    std::thread worker(twoRequests, std::ref(before), std::ref(after));
    worker.join();
    EXPECT_FALSE(before);
    EXPECT_TRUE(after);
    EXPECT_EQ(SSLThreadInitCount(), count + 1);
  }
}

TEST_F(TlsTest, WithoutTLSEveryHttpsRequestFailsAtOnce) {
  CloseAmiSSL();
  EXPECT_FALSE(AmiSSLAvailable());
  uint64_t count = SSLThreadInitCount();
  std::string error;
  bool initialised = true;
  // A new thread has no initialisation left from earlier tests, so the flag shows whether this
  // request caused one.
  std::thread worker([&] {
    error = GetError(server.Url("/", kTestHost));
    initialised = SSLThreadInitialized();
  });
  worker.join();
  EXPECT_NE(error, "");
  EXPECT_FALSE(initialised);
  EXPECT_EQ(SSLThreadInitCount(), count);
  // No connection at all: the request fails before the client reaches out to the server.
  EXPECT_EQ(server.ConnectionCount(), 0u);
  try {
    MaybeInitSSLInterface();
    ADD_FAILURE() << "no error";
  } catch (const TAmiSSLError& e) {
    EXPECT_STREQ(e.what(), "Could not initialize OpenSSL library");
  }
  EXPECT_THROW(TAmiSSLSocketHandler("wrp.test", ""), TAmiSSLError);

  // Built without an identity, this server speaks plain HTTP. TLS is still closed at this point.
  TTestServer plain;
  plain.Answer("GET", "/", TScriptedAnswer::Text("plain"));
  EXPECT_EQ(GetError(plain.Url("/", kTestHost)), "") << "plain HTTP does not need TLS";
}

struct TCertDeleter {
  void operator()(X509* cert) const { X509_free(cert); }
};
using TCert = std::unique_ptr<X509, TCertDeleter>;

TCert ParseDer(const std::string& der) {
  // d2i_X509 moves the pointer it is given, so it gets a local one. Bytes that do not parse give a
  // null TCert, which callers must check.
  const unsigned char* data = reinterpret_cast<const unsigned char*>(der.data());
  return TCert(d2i_X509(nullptr, &data, static_cast<long>(der.size())));
}

TEST(CertGeneratorTest, MakesRsa65537Sha256CertificatesWithUtcValidity) {
  TCertificateRequest request;
  request.CommonName = "generated.test";
  request.DnsNames = {"generated.test", "alt.test"};
  request.IpAddresses = {"127.0.0.1"};
  TGeneratedCertificate issued =
      CreateCertGenerator()->Generate(request, &SharedTestCA().Certificate());
  TCert cert = ParseDer(issued.CertificateDer);
  ASSERT_TRUE(cert);

  EXPECT_EQ(X509_get_signature_nid(cert.get()), NID_sha256WithRSAEncryption);
  EXPECT_EQ(ASN1_STRING_type(X509_get0_notBefore(cert.get())), V_ASN1_UTCTIME);
  EXPECT_EQ(ASN1_STRING_type(X509_get0_notAfter(cert.get())), V_ASN1_UTCTIME);
  // X509_cmp_current_time returns 0 on an error, so the strict comparisons here and below also
  // catch an unreadable time.
  EXPECT_LT(X509_cmp_current_time(X509_get0_notBefore(cert.get())), 0);
  EXPECT_GT(X509_cmp_current_time(X509_get0_notAfter(cert.get())), 0);

  EVP_PKEY* key = X509_get0_pubkey(cert.get());
  ASSERT_NE(key, nullptr);
  EXPECT_EQ(EVP_PKEY_get_base_id(key), EVP_PKEY_RSA);
  // Starting from null makes OpenSSL allocate the number, which is then freed here; the key still
  // belongs to the certificate and is not freed.
  BIGNUM* exponent = nullptr;
  ASSERT_EQ(EVP_PKEY_get_bn_param(key, "e", &exponent), 1);
  EXPECT_EQ(BN_get_word(exponent), 65537u);
  BN_free(exponent);

  EXPECT_EQ(X509_check_host(cert.get(), "alt.test", 0, 0, nullptr), 1);
  // A mismatch is 0 and an internal error is negative, so comparing with exactly 0 does not take
  // an error for a mismatch.
  EXPECT_EQ(X509_check_host(cert.get(), "other.test", 0, 0, nullptr), 0);
  EXPECT_EQ(X509_check_ip_asc(cert.get(), "127.0.0.1", 0), 1);
  EXPECT_EQ(X509_check_ca(cert.get()), 0);

  TCert ca = ParseDer(SharedTestCA().Certificate().CertificateDer);
  ASSERT_TRUE(ca);
  EXPECT_EQ(X509_check_ca(ca.get()), 1);
  // X509_verify checks only the signature against the CA's key; X509_check_issued then checks that
  // the issuer details fit the CA.
  EXPECT_EQ(X509_verify(cert.get(), X509_get0_pubkey(ca.get())), 1) << "signed by the CA";
  EXPECT_EQ(X509_check_issued(ca.get(), cert.get()), X509_V_OK);
  EXPECT_NE(issued.CertificatePem().find("-----BEGIN CERTIFICATE-----"), std::string::npos);
  EXPECT_NE(issued.PrivateKeyPem().find("PRIVATE KEY-----"), std::string::npos);
}

} // namespace
} // namespace orvani
