// The certificate generator of the TLS layer: RSA keys and X.509 certificates on OpenSSL.
#include "platform/amisslsockets.h"

#include <openssl/bn.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>
#include <openssl/x509v3.h>

#include <ctime>

namespace orvani {

namespace {

// Builds a key pair and an X.509 certificate in memory with OpenSSL and hands both back as DER
// bytes; PEM is made on request by parsing those bytes again. Generate drives the helpers in a
// fixed order: new key, issuer's parts, certificate fields, extensions, and the signature last.
// OpenSSL objects are mostly held by unique_ptr with the deleters below, so that the exception
// thrown by Fail releases them on the way out.
struct TKeyFree {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct TKeyContextFree {
  void operator()(EVP_PKEY_CTX* context) const { EVP_PKEY_CTX_free(context); }
};
struct TCertFree {
  void operator()(X509* cert) const { X509_free(cert); }
};
struct TBignumFree {
  void operator()(BIGNUM* number) const { BN_free(number); }
};
struct TBioFree {
  void operator()(BIO* bio) const { BIO_free(bio); }
};
using TKey = std::unique_ptr<EVP_PKEY, TKeyFree>;
using TCert = std::unique_ptr<X509, TCertFree>;

// Reports the oldest error of this thread's OpenSSL queue and drops the rest, so that leftovers
// don't turn up in a later failure's text. With an empty queue the message names the failed step
// alone.
[[noreturn]] void Fail(const std::string& what) {
  unsigned long code = ERR_get_error();
  ERR_clear_error();
  std::string text = "Certificate generation failed: " + what;
  if (code != 0) {
    char buffer[256];
    ERR_error_string_n(code, buffer, sizeof buffer);
    text += ": ";
    text += buffer;
  }
  throw TAmiSSLError(text);
}

TKey GenerateRsaKey(int bits) {
  std::unique_ptr<EVP_PKEY_CTX, TKeyContextFree> context(
      EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr));
  std::unique_ptr<BIGNUM, TBignumFree> exponent(BN_new());
  // Compared with 1 because these calls can also return negative values. The set1 call copies the
  // exponent, so ours is still freed here.
  if (!context || !exponent || EVP_PKEY_keygen_init(context.get()) != 1 ||
      EVP_PKEY_CTX_set_rsa_keygen_bits(context.get(), bits) != 1 ||
      BN_set_word(exponent.get(), RSA_F4) != 1 ||
      EVP_PKEY_CTX_set1_rsa_keygen_pubexp(context.get(), exponent.get()) != 1) {
    Fail("RSA key set-up");
  }
  EVP_PKEY* key = nullptr;
  if (EVP_PKEY_generate(context.get(), &key) != 1) {
    Fail("RSA key generation");
  }
  return TKey(key);
}

// Validity times as UTCTime (two-digit years), which covers 1950 to 2049.
void SetUtcTime(ASN1_TIME* field, time_t base, int64_t offsetSeconds) {
  // Division truncates toward zero, so both parts carry the sign of the offset: -3600 gives 0 days
  // and -3600 seconds, 2588400 gives 29 days and 82800 seconds.
  long days = static_cast<long>(offsetSeconds / 86400);
  long seconds = static_cast<long>(offsetSeconds % 86400);
  if (ASN1_UTCTIME_adj(field, base, static_cast<int>(days), seconds) == nullptr) {
    Fail("validity time out of the UTC time range");
  }
}

// The value is in OpenSSL's configuration syntax, where a leading "critical," sets the critical
// flag.
void AddExtension(X509* cert, X509V3_CTX* context, int nid, const std::string& value) {
  X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, context, nid, value.c_str());
  if (extension == nullptr) {
    Fail("extension " + value);
  }
  int added = X509_add_ext(cert, extension, -1);
  // X509_add_ext stores a copy, so ours is freed in either case, and before Fail can throw.
  X509_EXTENSION_free(extension);
  if (added != 1) {
    Fail("extension " + value);
  }
}

// An empty value leaves the field out of the name. Entries are appended, so the order of calls is
// the order in the name.
void AddName(X509_NAME* name, const char* field, const std::string& value) {
  if (!value.empty() &&
      X509_NAME_add_entry_by_txt(name, field, MBSTRING_UTF8,
                                 reinterpret_cast<const unsigned char*>(value.c_str()), -1, -1,
                                 0) != 1) {
    Fail(std::string("name field ") + field);
  }
}

TCert CertFromDer(const std::string& der) {
  // d2i functions advance the pointer they are given, hence a local one.
  const unsigned char* data = reinterpret_cast<const unsigned char*>(der.data());
  TCert cert(d2i_X509(nullptr, &data, static_cast<long>(der.size())));
  if (!cert) {
    Fail("issuer certificate unreadable");
  }
  return cert;
}

TKey KeyFromDer(const std::string& der) {
  const unsigned char* data = reinterpret_cast<const unsigned char*>(der.data());
  TKey key(d2i_AutoPrivateKey(nullptr, &data, static_cast<long>(der.size())));
  if (!key) {
    Fail("private key unreadable");
  }
  return key;
}

// Encodes in two passes: with a null output the encoder only returns the length, then it writes
// into a string of that size. The second pass moves `out` past the written bytes, so it can't
// serve as the start of the result.
template <typename T, typename Encoder> std::string ToDer(T* object, Encoder encode) {
  int length = encode(object, nullptr);
  if (length <= 0) {
    Fail("DER encoding");
  }
  std::string der(static_cast<size_t>(length), '\0');
  unsigned char* out = reinterpret_cast<unsigned char*>(der.data());
  encode(object, &out);
  return der;
}

std::string BioText(BIO* bio) {
  char* data = nullptr;
  long length = BIO_get_mem_data(bio, &data);
  // The data still belongs to the BIO, so it is copied before the caller's BIO is freed.
  return std::string(data, static_cast<size_t>(length));
}

} // namespace

std::string TGeneratedCertificate::CertificatePem() const {
  TCert cert = CertFromDer(CertificateDer);
  std::unique_ptr<BIO, TBioFree> bio(BIO_new(BIO_s_mem()));
  if (!bio || PEM_write_bio_X509(bio.get(), cert.get()) != 1) {
    Fail("PEM encoding");
  }
  return BioText(bio.get());
}

std::string TGeneratedCertificate::PrivateKeyPem() const {
  TKey key = KeyFromDer(PrivateKeyDer);
  std::unique_ptr<BIO, TBioFree> bio(BIO_new(BIO_s_mem()));
  // No cipher is passed, so the key is written unencrypted.
  if (!bio ||
      PEM_write_bio_PrivateKey(bio.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr) != 1) {
    Fail("PEM encoding");
  }
  return BioText(bio.get());
}

TGeneratedCertificate TCertGenerator::Generate(const TCertificateRequest& request,
                                               const TGeneratedCertificate* issuer) const {
  TKey key = GenerateRsaKey(request.KeyBits);
  TCert issuerCert;
  TKey issuerKey;
  // Signing for an issuer needs its certificate, for the name and key identifier, and its private
  // key.
  if (issuer != nullptr) {
    issuerCert = CertFromDer(issuer->CertificateDer);
    issuerKey = KeyFromDer(issuer->PrivateKeyDer);
  }

  TCert cert(X509_new());
  std::unique_ptr<BIGNUM, TBignumFree> serial(BN_new());
  // Version numbers count from zero: 2 means X.509 v3, which extensions require. A random serial
  // of at most 63 bits stays positive and fits in eight bytes.
  if (!cert || !serial || X509_set_version(cert.get(), 2) != 1 ||
      BN_rand(serial.get(), 63, BN_RAND_TOP_ANY, BN_RAND_BOTTOM_ANY) != 1 ||
      BN_to_ASN1_INTEGER(serial.get(), X509_get_serialNumber(cert.get())) == nullptr ||
      X509_set_pubkey(cert.get(), key.get()) != 1) {
    Fail("certificate set-up");
  }
  // Read once, so that both dates count from the same moment. With the defaults the end lies
  // 2592000 - 3600 = 2588400 seconds after it.
  time_t now = std::time(nullptr);
  SetUtcTime(X509_getm_notBefore(cert.get()), now, request.NotBeforeSeconds);
  SetUtcTime(X509_getm_notAfter(cert.get()), now,
             request.NotBeforeSeconds + request.ValidForSeconds);

  X509_NAME* subject = X509_get_subject_name(cert.get());
  AddName(subject, "O", request.Organization);
  AddName(subject, "CN", request.CommonName);
  // A self-signed certificate takes its own subject as issuer, so the subject must be filled in by
  // now.
  X509* signer = issuerCert ? issuerCert.get() : cert.get();
  if (X509_set_issuer_name(cert.get(), X509_get_subject_name(signer)) != 1) {
    Fail("issuer name");
  }

  X509V3_CTX context;
  // The context tells the extension code where to look: the signer for the authority key
  // identifier, the new certificate for the subject's hash.
  X509V3_set_ctx(&context, signer, cert.get(), nullptr, nullptr, 0);
  AddExtension(cert.get(), &context, NID_basic_constraints,
               request.IsCA ? "critical,CA:TRUE" : "critical,CA:FALSE");
  AddExtension(cert.get(), &context, NID_key_usage,
               request.IsCA ? "critical,keyCertSign,cRLSign"
                            : "critical,digitalSignature,keyEncipherment");
  // Hashes the certificate's public key, which must therefore be set already.
  AddExtension(cert.get(), &context, NID_subject_key_identifier, "hash");
  if (issuerCert) {
    // Taken from the issuer's subject key identifier; "always" makes a missing one an error.
    AddExtension(cert.get(), &context, NID_authority_key_identifier, "keyid:always");
  }
  if (!request.IsCA) {
    AddExtension(cert.get(), &context, NID_ext_key_usage, "serverAuth");
  }
  std::string altNames;
  for (const std::string& name : request.DnsNames) {
    altNames += (altNames.empty() ? "DNS:" : ",DNS:") + name;
  }
  for (const std::string& address : request.IpAddresses) {
    altNames += (altNames.empty() ? "IP:" : ",IP:") + address;
  }
  if (!altNames.empty()) {
    AddExtension(cert.get(), &context, NID_subject_alt_name, altNames);
  }

  EVP_PKEY* signingKey = issuerKey ? issuerKey.get() : key.get();
  // The signature covers all fields and extensions, so nothing may change after it. Success
  // returns the signature's length, not 1.
  if (X509_sign(cert.get(), signingKey, EVP_sha256()) <= 0) {
    Fail("signing");
  }

  TGeneratedCertificate result;
  result.CertificateDer =
      ToDer(cert.get(), [](X509* c, unsigned char** out) { return i2d_X509(c, out); });
  // This is the new certificate's own key, also when the issuer's key signed it.
  result.PrivateKeyDer =
      ToDer(key.get(), [](EVP_PKEY* k, unsigned char** out) { return i2d_PrivateKey(k, out); });
  return result;
}

std::unique_ptr<TCertGenerator> CreateCertGenerator() {
  return std::make_unique<TCertGenerator>();
}

} // namespace orvani
