// A hostile rendering server on 127.0.0.1: it answers the page form POST in one of the ways a
// broken or malicious server might, to show that the client bounds what it takes and sends its
// token nowhere else. Beside it runs a bystander server that must never be asked anything: the
// host a hostile answer tries to send the client (and its token) to.
#pragma once

#include <memory>
#include <string>

#include "support/testserver.h"

namespace orvani::test {

enum class THostileMode {
  RedirectToHttp,   // served over HTTPS; the page POST is redirected to the bystander over http
  AtPicturePath,    // the picture's "src" is "@127.0.0.1:<bystander port>/img/x.png"
  EndlessAnswer,    // the page answer begins as HTML and never ends (chunked)
  HugeAnswerLength, // the page answer announces 2 GiB
  FormattingBomb,   // a good answer followed by 60 KB of 3990 nested formatting elements
  HugeAttributes,   // a 2 MiB title and a 1 MiB click map link, with a good picture
  HugePicture,      // a good answer whose picture announces 3 GiB
  EndlessPicture,   // a good answer whose picture never ends (chunked)
  BrokenPicture,    // a good answer whose picture is no picture (the download lands in "T:")
};

class THostileWrpServer {
public:
  explicit THostileWrpServer(THostileMode mode);
  ~THostileWrpServer();
  THostileWrpServer(const THostileWrpServer&) = delete;
  THostileWrpServer& operator=(const THostileWrpServer&) = delete;

  // The server's base URL: "https://wrp.test:<port>" for RedirectToHttp (needs UseTestServices),
  // else "http://127.0.0.1:<port>".
  std::string BaseUrl() const;
  TTestServer& Server() { return *server_; }
  // The server the hostile answers point at; it answers 200 to anything and records it.
  TTestServer& Bystander() { return bystander_; }

  // The page answer as this mode sends it (for modes whose answer is finite).
  static std::string PageHtml(THostileMode mode, const std::string& picturePath);

private:
  TScriptedAnswer Handle(const TRecordedRequest& request);

  THostileMode mode_;
  TTestServer bystander_;
  std::unique_ptr<TTestServer> server_;
};

} // namespace orvani::test
