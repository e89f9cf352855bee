#include "support/hostilewrpserver.h"

#include "support/testcerts.h"
#include "support/testpictures.h"

namespace orvani::test {

namespace {

std::string PageAround(const std::string& title, const std::string& body) {
  return "<HTML><HEAD><TITLE>WRP " + title + "</TITLE></HEAD><BODY>" + body + "</BODY></HTML>";
}

std::string GoodBody(const std::string& picturePath) {
  return "<FORM ACTION=\"/\" METHOD=\"POST\"><INPUT TYPE=\"TEXT\" NAME=\"url\" "
         "VALUE=\"https://example.com/\"></FORM><A HREF=\"/map/1.map\"><IMG SRC=\"" +
         picturePath + "\" ISMAP></A><A HREF=\"/about\">Orvani-Server 0.3</A>";
}

} // namespace

std::string THostileWrpServer::PageHtml(THostileMode mode, const std::string& picturePath) {
  switch (mode) {
  case THostileMode::FormattingBomb: {
    // Each formatting element differs by an attribute, so that no rule of a tree builder folds
    // them, and a paragraph after each makes a tree builder copy all open ones again.
    std::string bomb;
    for (int i = 0; i < 3990; ++i) {
      bomb += "<b id=" + std::to_string(i) + "><p>x";
    }
    return PageAround("Bomb", GoodBody(picturePath) + bomb + "x");
  }
  case THostileMode::HugeAttributes:
    return PageAround(std::string(2 << 20, 'T'), GoodBody(picturePath) + "<A HREF=\"/map/" +
                                                     std::string(1 << 20, 'm') + "\">m</A>");
  default:
    return PageAround("Hostile", GoodBody(picturePath));
  }
}

THostileWrpServer::THostileWrpServer(THostileMode mode) : mode_(mode) {
  bystander_.SetHandler([](const TRecordedRequest&) { return TScriptedAnswer::Text("bystander"); });
  server_ = mode == THostileMode::RedirectToHttp
                ? std::make_unique<TTestServer>(SharedServerIdentity())
                : std::make_unique<TTestServer>();
  server_->SetHandler([this](const TRecordedRequest& request) { return Handle(request); });
}

THostileWrpServer::~THostileWrpServer() {
  server_->Stop();
  bystander_.Stop();
}

std::string THostileWrpServer::BaseUrl() const {
  return mode_ == THostileMode::RedirectToHttp ? server_->Url("", kTestHost) : server_->Url("");
}

TScriptedAnswer THostileWrpServer::Handle(const TRecordedRequest& request) {
  const std::string goodPicture = "/img/1.png";
  if (request.Path.starts_with("/img/")) {
    TScriptedAnswer picture;
    picture.Headers = {{"Content-Type", "image/png"}};
    switch (mode_) {
    case THostileMode::HugePicture:
      picture.Body = std::string(64 * 1024, 'P');
      picture.Headers.push_back({"Content-Length", std::to_string(3ull << 30)});
      picture.RepeatBody = TScriptedAnswer::kNever;
      return picture;
    case THostileMode::EndlessPicture:
      picture.Body = std::string(64 * 1024, 'P');
      picture.Mode = TBodyMode::Chunked;
      picture.RepeatBody = TScriptedAnswer::kNever;
      return picture;
    case THostileMode::BrokenPicture:
      picture.Body = "\x89PNG\r\n\x1a\nnot really";
      return picture;
    default:
      picture.Body = MakePicture(TPictureFormat::Png, 64, 48);
      return picture;
    }
  }
  if (request.Method != "POST") {
    return TScriptedAnswer::WithStatus(404, "Not Found");
  }
  TScriptedAnswer page;
  page.Headers = {{"Content-Type", "text/html"}};
  switch (mode_) {
  case THostileMode::RedirectToHttp:
    return TScriptedAnswer::Redirect(302, bystander_.Url("/", kTestHost));
  case THostileMode::AtPicturePath:
    page.Body = PageHtml(mode_, "@127.0.0.1:" + std::to_string(bystander_.Port()) + "/img/x.png");
    return page;
  case THostileMode::EndlessAnswer:
    page.Body = "<HTML><BODY>" + std::string(64 * 1024, ' ');
    page.Mode = TBodyMode::Chunked;
    page.RepeatBody = TScriptedAnswer::kNever;
    return page;
  case THostileMode::HugeAnswerLength:
    page.Body = "<HTML><BODY>" + std::string(64 * 1024, ' ');
    page.Headers.push_back({"Content-Length", std::to_string(2ull << 30)});
    page.RepeatBody = TScriptedAnswer::kNever;
    return page;
  default:
    page.Body = PageHtml(mode_, goodPicture);
    // The connection closes after the answer, so that its bytes are not held here while the
    // client goes on (a test measures the client's memory in this same process).
    page.Mode = TBodyMode::CloseDelimited;
    return page;
  }
}

} // namespace orvani::test
