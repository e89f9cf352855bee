// TLS availability, per-thread initialisation and the context hook, on OpenSSL under libcurl.
#include "platform/amisslsockets.h"

#include <curl/curl.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <arpa/inet.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <mutex>

namespace orvani {

namespace {

// Decides whether TLS can be used, prepares each thread for it and sets up the verification of
// each connection. The decision lives in libraryState under libraryMutex, while the per-thread
// flag needs no lock. A handler's constructor goes through MaybeInitSSLInterface, which asks
// AmiSSLAvailable; Attach then registers ContextHook on the easy handle, and libcurl calls back
// through it into InitContext. The handler keeps the text and code of a failure there, because
// libcurl itself only receives a result code.
enum class TLibraryState { Undecided, Available, Unavailable };

std::mutex libraryMutex;
TLibraryState libraryState = TLibraryState::Undecided;
std::atomic<uint64_t> threadInitCount{0};

// Per-thread state; its destructor is the thread's end hook.
struct TThreadState {
  // Set only after a successful initialisation, so a thread that never got that far skips the
  // OpenSSL clean-up at its end.
  bool initialized = false;
  ~TThreadState() {
    if (initialized) {
      OPENSSL_thread_stop();
    }
  }
};
thread_local TThreadState threadState;

// libcurl reports its TLS backend as "OpenSSL/3.0.19"; the context hook hands us its SSL_CTX, so
// it must be the OpenSSL this program is linked with, at least of the same major version.
bool CurlUsesOurOpenSSL() {
  const curl_version_info_data* info = curl_version_info(CURLVERSION_NOW);
  if (info == nullptr || (info->features & CURL_VERSION_SSL) == 0 || info->ssl_version == nullptr) {
    return false;
  }
  std::string backend = info->ssl_version;
  const std::string prefix = "OpenSSL/";
  if (backend.compare(0, prefix.size(), prefix) != 0) {
    return false;
  }
  // For "OpenSSL/3.0.19" strtoul starts behind the slash and stops at the first dot, giving 3.
  // OpenSSL keeps the major version in the top four bits of its number, so 0x30000130 >> 28 is 3
  // as well.
  unsigned long curlMajor = std::strtoul(backend.c_str() + prefix.size(), nullptr, 10);
  unsigned long ourMajor = OpenSSL_version_num() >> 28;
  return curlMajor == ourMajor;
}

bool DecideAvailability() {
  InitCurlLibrary();
  if (!CurlUsesOurOpenSSL()) {
    return false;
  }
  return OPENSSL_init_ssl(OPENSSL_INIT_LOAD_SSL_STRINGS | OPENSSL_INIT_LOAD_CRYPTO_STRINGS,
                          nullptr) == 1;
}

bool IsIpAddress(const std::string& host) {
  unsigned char buffer[16];
  return inet_pton(AF_INET, host.c_str(), buffer) == 1 ||
         inet_pton(AF_INET6, host.c_str(), buffer) == 1;
}

CURLcode ContextHook(CURL*, void* context, void* handler) {
  auto* self = static_cast<TAmiSSLSocketHandler*>(handler);
  // A false from InitContext ends the connection attempt with this one code, whatever the cause;
  // the actual reason is in LastErrorText.
  return self->InitContext(static_cast<SSL_CTX*>(context)) ? CURLE_OK : CURLE_SSL_CACERT_BADFILE;
}

} // namespace

void InitCurlLibrary() {
  static std::once_flag once;
  // A failed initialisation also uses up the once flag: it is printed and not tried again.
  std::call_once(once, [] {
    if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
      std::cout << "libcurl could not be initialised" << std::endl;
    }
  });
}

bool OpenAmiSSL() {
  std::lock_guard<std::mutex> lock(libraryMutex);
  libraryState = DecideAvailability() ? TLibraryState::Available : TLibraryState::Unavailable;
  return libraryState == TLibraryState::Available;
}

void CloseAmiSSL() {
  std::lock_guard<std::mutex> lock(libraryMutex);
  // Not Undecided: AmiSSLAvailable would then decide anew on the next ask and could turn TLS back
  // on.
  libraryState = TLibraryState::Unavailable;
}

bool AmiSSLAvailable() {
  std::lock_guard<std::mutex> lock(libraryMutex);
  // The lock is held through the decision, so threads that ask first at the same moment share one
  // answer.
  if (libraryState == TLibraryState::Undecided) {
    libraryState = DecideAvailability() ? TLibraryState::Available : TLibraryState::Unavailable;
  }
  return libraryState == TLibraryState::Available;
}

void MaybeInitSSLInterface() {
  // Asked before the thread flag, so a thread initialised earlier is refused too after
  // CloseAmiSSL.
  if (!AmiSSLAvailable()) {
    throw TAmiSSLError("Could not initialize OpenSSL library");
  }
  if (threadState.initialized) {
    return;
  }
  if (OPENSSL_init_ssl(OPENSSL_INIT_LOAD_SSL_STRINGS | OPENSSL_INIT_LOAD_CRYPTO_STRINGS, nullptr) ==
      1) {
    // Starts the thread with an empty error queue, so that FetchErrorInfo does not pick up a
    // leftover.
    ERR_clear_error();
    threadState.initialized = true;
    ++threadInitCount;
  } else {
    std::cout << "Error Init AmiSSL" << std::endl;
  }
}

bool SSLThreadInitialized() {
  return threadState.initialized;
}

uint64_t SSLThreadInitCount() {
  return threadInitCount.load();
}

TAmiSSLSocketHandler::TAmiSSLSocketHandler(std::string host, std::string extraCaFile)
    : host_(std::move(host)), extraCaFile_(std::move(extraCaFile)) {
  MaybeInitSSLInterface();
}

void TAmiSSLSocketHandler::Attach(void* curlEasy) {
  CURL* easy = static_cast<CURL*>(curlEasy);
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
  // The hook adds to the context's own store; a store cached by libcurl would replace it.
  curl_easy_setopt(easy, CURLOPT_CA_CACHE_TIMEOUT, 0L);
  curl_easy_setopt(easy, CURLOPT_SSL_CTX_FUNCTION, &ContextHook);
  curl_easy_setopt(easy, CURLOPT_SSL_CTX_DATA, this);
}

bool TAmiSSLSocketHandler::InitContext(SSL_CTX* context) {
  lastErrorText_.clear();
  lastErrorCode_ = 0;
  try {
    MaybeInitSSLInterface();
  } catch (const TAmiSSLError& error) {
    // The exception becomes a false here because it must not travel through libcurl's C frames.
    lastErrorText_ = error.what();
    return false;
  }
  // The handshake itself fails on a chain that does not verify or a name that does not match;
  // libcurl checks both once more afterwards.
  SSL_CTX_set_verify(context, SSL_VERIFY_PEER, nullptr);
  // The context keeps ownership of these parameters, and connections made from it inherit them.
  X509_VERIFY_PARAM* param = SSL_CTX_get0_param(context);
  if (IsIpAddress(host_)) {
    X509_VERIFY_PARAM_set1_ip_asc(param, host_.c_str());
  } else {
    // Refuses patterns such as "www*.example.com"; a whole-label "*.example.com" still matches.
    X509_VERIFY_PARAM_set_hostflags(param, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
    X509_VERIFY_PARAM_set1_host(param, host_.c_str(), host_.size());
  }
  if (!extraCaFile_.empty() &&
      SSL_CTX_load_verify_locations(context, extraCaFile_.c_str(), nullptr) != 1) {
    // Puts OpenSSL's reason into lastErrorText_, which the next statement appends after a colon.
    // With an empty queue the text is still empty from the start of the method, and no colon is
    // added.
    FetchErrorInfo();
    lastErrorText_ = "Could not load the CA file " + extraCaFile_ +
                     (lastErrorText_.empty() ? std::string() : ": " + lastErrorText_);
    return false;
  }
  return true;
}

bool TAmiSSLSocketHandler::FetchErrorInfo() {
  unsigned long code = ERR_get_error();
  ERR_clear_error();
  lastErrorCode_ = code;
  // Zero means an empty queue; lastErrorText_ then keeps what it held.
  if (code == 0) {
    return false;
  }
  char text[256];
  ERR_error_string_n(code, text, sizeof text);
  lastErrorText_ = text;
  return true;
}

} // namespace orvani
