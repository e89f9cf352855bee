#include "render/renderserver.h"

#include <httplib.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <stdexcept>

#include "protocol/formbody.h"
#include "render/clienttabs.h"
#include "render/pageanswerwriter.h"
#include "render/pagerequest.h"
#include "render/pictureencoder.h"
#include "render/renderbrowser.h"

namespace orvani::render {

namespace {

constexpr const char* kBrowserEnded =
    "The browser ended unexpectedly and has been started again; please load the page again";
constexpr const char* kPageGone = "This page is no longer open on the server; please load it again";

void SendText(httplib::Response& res, const std::string& body, int status = 200) {
  res.status = status;
  res.set_content(body, "text/plain; charset=utf-8");
}

void SendError(httplib::Response& res, const std::string& text) {
  SendText(res, WriteErrorAnswer(text));
}

// Width and height of a PNG from its header; 0 and 0 when it is none.
std::pair<int, int> PngSize(const std::string& png) {
  if (png.size() < 24 || png.compare(1, 3, "PNG") != 0) {
    return {0, 0};
  }
  auto be32 = [&](size_t at) {
    return (static_cast<uint32_t>(static_cast<unsigned char>(png[at])) << 24) |
           (static_cast<uint32_t>(static_cast<unsigned char>(png[at + 1])) << 16) |
           (static_cast<uint32_t>(static_cast<unsigned char>(png[at + 2])) << 8) |
           static_cast<uint32_t>(static_cast<unsigned char>(png[at + 3]));
  };
  return {static_cast<int>(be32(16)), static_cast<int>(be32(20))};
}

// The query as sent (after "?"), without httplib's splitting into parameters.
std::string RawQuery(const httplib::Request& req) {
  const size_t q = req.target.find('?');
  return q == std::string::npos ? std::string() : req.target.substr(q + 1);
}

// "/map/<name>.map" -> "<name>"; "" when the path is of another shape.
std::string NameBetween(const std::string& path, const std::string& prefix,
                        const std::string& suffix) {
  if (!path.starts_with(prefix) || !path.ends_with(suffix) ||
      path.size() <= prefix.size() + suffix.size()) {
    return "";
  }
  return path.substr(prefix.size(), path.size() - prefix.size() - suffix.size());
}

// Releases a client's state at the end of a request, whatever way it ends.
class TClientUse {
public:
  TClientUse(TClientTabs& tabs, std::shared_ptr<TClientTab> client)
      : tabs_(tabs), client_(std::move(client)) {
    if (client_) {
      lock_ = std::unique_lock<std::mutex>(client_->Busy);
    }
  }
  ~TClientUse() {
    if (client_) {
      lock_.unlock();
      tabs_.Release(client_);
    }
  }
  TClientTab* operator->() { return client_.get(); }
  TClientTab& operator*() { return *client_; }
  explicit operator bool() const { return client_ != nullptr; }

private:
  TClientTabs& tabs_;
  std::shared_ptr<TClientTab> client_;
  std::unique_lock<std::mutex> lock_;
};

} // namespace

struct TRenderServer::Impl {
  explicit Impl(const TRenderOptions& options)
      : Options(options), Browser(options.ChromiumPath),
        Tabs(options.MaxTabs, std::chrono::seconds(options.IdleTabSeconds)) {
    Limits.MaxWidth = options.MaxWidth;
    Limits.MaxHeight = options.MaxHeight;
  }

  TRenderOptions Options;
  TRequestLimits Limits;
  TRenderBrowser Browser;
  TClientTabs Tabs;
  httplib::Server Http;
  int Port = 0;

  // Whether the request may pass (else it is answered with 401); the client's key in key: its
  // token's number (the token itself never reaches a log line), or its address without tokens.
  bool Admit(const httplib::Request& req, httplib::Response& res, std::string& key) {
    if (Options.Tokens.empty()) {
      key = "client " + req.remote_addr;
      return true;
    }
    const std::string token = req.get_header_value("Bearer");
    for (size_t i = 0; i < Options.Tokens.size(); ++i) {
      if (SameToken(token, Options.Tokens[i])) {
        key = "token " + std::to_string(i + 1);
        return true;
      }
    }
    SendText(res, "Wrong or missing token\n", 401);
    return false;
  }

  // Compares in a time that does not tell how much of a guess was right.
  static bool SameToken(const std::string& given, const std::string& token) {
    if (given.size() != token.size()) {
      return false;
    }
    unsigned char diff = 0;
    for (size_t i = 0; i < given.size(); ++i) {
      diff |= static_cast<unsigned char>(given[i] ^ token[i]);
    }
    return diff == 0;
  }

  // The client's tab, opened in the running browser when it has none or its browser ended.
  TBrowserTab& EnsureTab(TClientTab& client) {
    auto process = Browser.Process();
    if (!client.Tab || client.Tab->Browser() != process.get() || client.Tab->Crashed()) {
      client.Tab.reset();
      client.Tab = std::make_unique<TBrowserTab>(process, Browser.Downloads(),
                                                 std::chrono::milliseconds(Options.LoadTimeoutMs));
      client.MapName = OpaqueName();
    }
    return *client.Tab;
  }

  // Runs one request on the client's tab and turns every failure into the error answer.
  template <typename F> void WithTab(TClientTab& client, httplib::Response& res, F&& work) {
    try {
      work(EnsureTab(client));
    } catch (const TDevToolsError& e) {
      if (e.BrowserGone || !client.Tab || !client.Tab->Browser()->Alive()) {
        client.Tab.reset();
        std::cout << "orvani-render: " << client.Key << ": " << kBrowserEnded << std::endl;
        SendError(res, kBrowserEnded);
        try {
          Browser.Process(); // started again now, so that the next request is quick
        } catch (const std::exception& restart) {
          std::cout << "orvani-render: " << restart.what() << std::endl;
        }
        return;
      }
      std::cout << "orvani-render: " << client.Key << ": " << e.what() << std::endl;
      if (client.Tab && client.Tab->Crashed()) {
        client.Tab.reset();
        SendError(res, "The page crashed the browser's tab; please load it again");
        return;
      }
      SendError(res, e.what());
    } catch (const std::exception& e) {
      std::cout << "orvani-render: " << client.Key << ": " << e.what() << std::endl;
      SendError(res, std::string("The page could not be shown: ") + e.what());
    }
  }

  // Captures the tab and answers with the page answer; the picture is kept for its GET.
  // The answer carries a Server-Timing header, in milliseconds: Chromium's capture, our decoding
  // of its screenshot, our quantising and encoding, and the whole request.
  void AnswerPage(TClientTab& client, TBrowserTab& tab, const httplib::Request& req,
                  httplib::Response& res, std::chrono::steady_clock::time_point begun) {
    using TClock = std::chrono::steady_clock;
    auto ms = [](TClock::duration d) {
      return std::to_string(std::chrono::duration<double, std::milli>(d).count());
    };
    const TPageRequest& settings = client.LastRequest;
    const auto captureStart = TClock::now();
    std::string png = tab.Capture(Limits.MaxHeight);
    const auto captureEnd = TClock::now();
    TStoredPicture picture;
    picture.Name = OpaqueName() + "." + PictureExtension(settings.Kind);
    picture.MimeType = PictureMimeType(settings.Kind);
    TPageAnswer answer;
    auto decodeEnd = captureEnd;
    if (settings.Kind == TPictureKind::Png) {
      // Chromium's own PNG is already the picture: passing it on costs nothing, and decoding and
      // writing it again measured slower than Chromium's fast PNG, for a file of about the size.
      std::tie(answer.Width, answer.Height) = PngSize(png);
      picture.Bytes = std::move(png);
    } else {
      TRgbPicture rgb = DecodeScreenshot(png);
      decodeEnd = TClock::now();
      answer.Width = rgb.Width;
      answer.Height = rgb.Height;
      picture.Bytes = EncodePicture(rgb, settings.Kind, settings.Colors);
    }
    const auto encodeEnd = TClock::now();
    const TPageState state = tab.State();
    answer.Title = state.Title;
    answer.PageUrl = state.Url;
    answer.PicturePath = "/img/" + picture.Name;
    answer.MapPath = "/map/" + client.MapName + ".map";
    if (auto download = tab.TakeNewDownload()) {
      Tabs.StoreDownload(client, *download);
      std::string host = req.get_header_value("Host");
      if (host.empty()) {
        host = "127.0.0.1:" + std::to_string(Port);
      }
      answer.DownloadUrl =
          "http://" + host + "/dl/" + download->Name + "/" + EncodeFormText(download->FileName);
      answer.DownloadMime = download->MimeType;
    }
    Tabs.StorePicture(client, std::move(picture));
    res.status = 200;
    res.set_content(WritePageAnswer(answer), "text/html; charset=utf-8");
    const auto end = TClock::now();
    res.set_header("Server-Timing", "capture;dur=" + ms(captureEnd - captureStart) +
                                        ", decode;dur=" + ms(decodeEnd - captureEnd) +
                                        ", encode;dur=" + ms(encodeEnd - decodeEnd) +
                                        ", total;dur=" + ms(end - begun));
  }

  void PageForm(const httplib::Request& req, httplib::Response& res) {
    const auto begun = std::chrono::steady_clock::now();
    std::string key;
    if (!Admit(req, res, key)) {
      return;
    }
    auto parsed = ReadPageRequest(ParseFormBody(req.body), Limits);
    if (!parsed.Value) {
      SendError(res, parsed.Error);
      return;
    }
    const TPageRequest& request = *parsed.Value;
    if (std::string refused = CheckPageUrl(request.Url); !refused.empty()) {
      SendError(res, refused);
      return;
    }
    TClientUse client(Tabs, Tabs.Acquire(key));
    if (!client) {
      SendError(res, "The server has as many clients as it takes; please try again later");
      return;
    }
    WithTab(*client, res, [&](TBrowserTab& tab) {
      client->LastRequest = request;
      tab.SetViewport({request.Width, request.Height, request.ViewHeight, request.Zoom});
      tab.SetLanguages(request.Languages);
      if (request.Action == TPageAction::None || !tab.HasPage()) {
        tab.Navigate(request.Url);
      }
      switch (request.Action) {
      case TPageAction::None:
      case TPageAction::Reget:
        break;
      case TPageAction::Back:
        tab.Back();
        break;
      case TPageAction::Forward:
        tab.Forward();
        break;
      case TPageAction::Reload:
        tab.Reload();
        break;
      case TPageAction::PageUp:
        tab.ScrollBy(-request.ViewHeight);
        break;
      case TPageAction::PageDown:
        tab.ScrollBy(request.ViewHeight);
        break;
      case TPageAction::KeyUp:
        tab.PressKey("ArrowUp");
        break;
      case TPageAction::KeyDown:
        tab.PressKey("ArrowDown");
        break;
      case TPageAction::KeyRight:
        tab.PressKey("ArrowRight");
        break;
      case TPageAction::KeyLeft:
        tab.PressKey("ArrowLeft");
        break;
      case TPageAction::Return:
        tab.PressKey("Enter");
        break;
      case TPageAction::Backspace:
        tab.PressKey("Backspace");
        break;
      case TPageAction::Home:
        tab.PressKey("Home");
        break;
      case TPageAction::End:
        tab.PressKey("End");
        break;
      case TPageAction::Text:
        tab.TypeText(request.Text);
        break;
      }
      AnswerPage(*client, tab, req, res, begun);
    });
  }

  void Click(const httplib::Request& req, httplib::Response& res) {
    const auto begun = std::chrono::steady_clock::now();
    std::string key;
    if (!Admit(req, res, key)) {
      return;
    }
    auto click = ReadClickQuery(RawQuery(req), Limits);
    if (!click.Value) {
      SendError(res, click.Error);
      return;
    }
    TClientUse client(Tabs, Tabs.AcquireExisting(key));
    if (!client || !client->Tab || !client->Tab->HasPage() ||
        NameBetween(req.path, "/map/", ".map") != client->MapName) {
      SendError(res, kPageGone);
      return;
    }
    WithTab(*client, res, [&](TBrowserTab& tab) {
      const TClick& c = *click.Value;
      if (c.IsClick()) {
        tab.Click(c.X1, c.Y1);
      } else {
        tab.Drag(c.X1, c.Y1, c.X2, c.Y2);
      }
      AnswerPage(*client, tab, req, res, begun);
    });
  }

  void Position(const httplib::Request& req, httplib::Response& res) {
    std::string key;
    if (!Admit(req, res, key)) {
      return;
    }
    auto point = ReadPointQuery(RawQuery(req), Limits);
    TClientUse client(Tabs, Tabs.AcquireExisting(key));
    if (!point.Value || !client || !client->Tab ||
        NameBetween(req.path, "/pos/", ".map") != client->MapName) {
      SendText(res, ""); // no link reported
      return;
    }
    try {
      auto link = client->Tab->LinkAt(point.Value->X, point.Value->Y);
      SendText(res,
               link ? WritePosAnswer(link->Link, link->Left, link->Top, link->Right, link->Bottom)
                    : "");
    } catch (const TDevToolsError& e) {
      std::cout << "orvani-render: " << key << ": position lookup: " << e.what() << std::endl;
      SendText(res, "");
    }
  }

  void Clipboard(const httplib::Request& req, httplib::Response& res) {
    std::string key;
    if (!Admit(req, res, key)) {
      return;
    }
    TClientUse client(Tabs, Tabs.AcquireExisting(key));
    if (!client || !client->Tab) {
      SendText(res, WriteClipboardAnswer(""));
      return;
    }
    try {
      std::string text;
      if (RawQuery(req) == "copy") {
        text = client->Tab->SelectedText();
        if (!text.empty()) {
          client->LastCopied = text;
        }
      } else {
        text = client->Tab->ClipboardText();
        if (text.empty()) {
          text = client->LastCopied;
        }
      }
      SendText(res, WriteClipboardAnswer(text));
    } catch (const TDevToolsError& e) {
      std::cout << "orvani-render: " << key << ": clipboard: " << e.what() << std::endl;
      SendText(res, WriteClipboardAnswer(""));
    }
  }

  void Picture(const httplib::Request& req, httplib::Response& res) {
    std::string key;
    if (!Admit(req, res, key)) {
      return;
    }
    auto picture = Tabs.Picture(key, req.path.substr(std::strlen("/img/")));
    if (!picture) {
      SendText(res, "No such picture\n", 404);
      return;
    }
    res.status = 200;
    res.set_content(std::move(picture->Bytes), picture->MimeType.c_str());
  }

  void Download(const httplib::Request& req, httplib::Response& res) {
    // "/dl/<name>/<file name>"
    const std::string rest = req.path.substr(std::strlen("/dl/"));
    const std::string name = rest.substr(0, rest.find('/'));
    auto offered = Tabs.Download(name);
    if (!offered) {
      SendText(res, "No such download\n", 404);
      return;
    }
    auto download = Browser.Downloads()->WaitUntilDone(name, std::chrono::seconds(120));
    if (!download || download->State != "completed") {
      SendText(res, "The download did not complete\n", 503);
      return;
    }
    auto file = std::make_shared<std::ifstream>(download->Path, std::ios::binary);
    if (!*file) {
      SendText(res, "The downloaded file is gone\n", 410);
      return;
    }
    file->seekg(0, std::ios::end);
    const size_t size = static_cast<size_t>(file->tellg());
    file->seekg(0);
    res.status = 200;
    res.set_header("Content-Disposition",
                   "attachment; filename=\"" + EncodeFormText(download->FileName) + "\"");
    res.set_content_provider(
        size, offered->MimeType.c_str(),
        [file](size_t offset, size_t length, httplib::DataSink& sink) {
          char buffer[65536];
          file->seekg(static_cast<std::streamoff>(offset));
          file->read(buffer, static_cast<std::streamsize>(std::min(length, sizeof buffer)));
          const std::streamsize got = file->gcount();
          if (got <= 0) {
            return false;
          }
          sink.write(buffer, static_cast<size_t>(got));
          return true;
        });
  }

  void Install() {
    Http.new_task_queue = [] { return new httplib::ThreadPool(32); };
    Http.set_payload_max_length(1 << 20);
    Http.set_read_timeout(30);
    Http.set_write_timeout(60);
    Http.Post("/",
              [this](const httplib::Request& req, httplib::Response& res) { PageForm(req, res); });
    Http.Get("/map/.*",
             [this](const httplib::Request& req, httplib::Response& res) { Click(req, res); });
    Http.Get("/pos/.*",
             [this](const httplib::Request& req, httplib::Response& res) { Position(req, res); });
    Http.Get("/clip/",
             [this](const httplib::Request& req, httplib::Response& res) { Clipboard(req, res); });
    Http.Get("/img/.*",
             [this](const httplib::Request& req, httplib::Response& res) { Picture(req, res); });
    Http.Get("/dl/.*",
             [this](const httplib::Request& req, httplib::Response& res) { Download(req, res); });
    if (!Options.StartPage.empty()) {
      std::ifstream file(Options.StartPage, std::ios::binary);
      if (!file) {
        throw std::runtime_error("Cannot read the start page " + Options.StartPage);
      }
      std::string page((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
      // Public content, so no token: the browser of this server loads it like any web page.
      Http.Get("/start/", [page](const httplib::Request&, httplib::Response& res) {
        res.set_content(page, "text/html; charset=utf-8");
      });
    }
    Http.Get("/", [](const httplib::Request&, httplib::Response& res) {
      SendText(res, RenderVersionText() +
                        " is running. Point Orvani at this address (WRPSERVER) to use it.\n");
    });
    Http.set_error_handler([](const httplib::Request&, httplib::Response& res) {
      if (res.body.empty()) {
        res.set_content(res.status == 404 ? "Unknown path\n" : "Bad request\n", "text/plain");
      }
    });
  }
};

TRenderServer::TRenderServer(const TRenderOptions& options)
    : impl_(std::make_unique<Impl>(options)) {
  impl_->Browser.Process();
  impl_->Install();
  if (options.Port == 0) {
    impl_->Port = impl_->Http.bind_to_any_port(options.Address);
  } else {
    impl_->Port = impl_->Http.bind_to_port(options.Address, options.Port) ? options.Port : -1;
  }
  if (impl_->Port <= 0) {
    throw std::runtime_error("Cannot listen on " + options.Address + " port " +
                             std::to_string(options.Port) + ": " + std::strerror(errno));
  }
}

TRenderServer::~TRenderServer() {
  Stop();
}

int TRenderServer::Port() const {
  return impl_->Port;
}

std::string TRenderServer::BaseUrl() const {
  const std::string& a = impl_->Options.Address;
  const std::string host = a.find(':') != std::string::npos ? "[" + a + "]" : a;
  return "http://" + host + ":" + std::to_string(impl_->Port);
}

void TRenderServer::Start() {
  thread_ = std::thread([this] { impl_->Http.listen_after_bind(); });
}

void TRenderServer::Stop() {
  impl_->Http.stop();
  if (thread_.joinable()) {
    thread_.join();
  }
}

int TRenderServer::BrowserPid() {
  return impl_->Browser.Process()->Pid();
}

int TRenderServer::BrowserStarts() const {
  return impl_->Browser.Starts();
}

size_t TRenderServer::TabCount() const {
  return impl_->Tabs.Count();
}

} // namespace orvani::render
