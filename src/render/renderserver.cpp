#include "render/renderserver.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <optional>
#include <stdexcept>

#include "protocol/formbody.h"
#include "protocol/linkspeed.h"
#include "protocol/wrpwire.h"
#include "render/clienttabs.h"
#include "render/downloadanswer.h"
#include "render/httpservice.h"
#include "render/jpegwriter.h"
#include "render/listenaddress.h"
#include "render/nodeinterface.h"
#include "render/pageactions.h"
#include "render/pageanswerwriter.h"
#include "render/pagepicture.h"
#include "render/pagerequest.h"
#include "render/pictureanswer.h"
#include "render/picturebudget.h"
#include "render/pictureencoder.h"
#include "render/profiledrawer.h"
#include "render/renderbrowser.h"
#include "render/renderermemory.h"
#include "render/serverroutes.h"

namespace orvani::render {

namespace {

constexpr const char* kBrowserEnded =
    "The browser ended unexpectedly and has been started again; please load the page again";
constexpr const char* kPageGone = "This page is no longer open on the server; please load it again";

} // namespace

struct TRenderServer::Impl : THttpRoutes {
  explicit Impl(const TRenderOptions& options)
      : Options(options), Browser(options.ChromiumPath, DownloadLimitsOf(options)),
        MemoryCap([this] { return Browser.RunningProfile(); },
                  int64_t{options.MaxTabMemoryMiB} << 20),
        Tabs(options.MaxTabs, std::chrono::seconds(options.IdleTabSeconds)),
        Sessions(options.Node.Enabled()), PictureMemory(uint64_t(options.PictureMemoryMiB) << 20) {
    Limits.MaxWidth = options.MaxWidth;
    Limits.MaxHeight = options.MaxHeight;
  }

  TRenderOptions Options;
  TRequestLimits Limits;
  TRenderBrowser Browser;
  TRendererMemoryCap MemoryCap;
  TClientTabs Tabs;
  TSentPictures Sent;      // ETags, 304 and deltas of the picture GETs
  TSessionTokens Sessions; // the distributor's session tokens, when the server is a node
  TPictureBudget PictureMemory;
  std::unique_ptr<TNodeInterface> Node;
  std::string StartPage;
  int Port = 0;
  std::atomic<bool> Stopping = false;
  std::unique_ptr<THttpService> Http; // last: it goes first, while the rest still stands

  // The client's key: its token's number (the token itself never reaches a log line), its
  // session's number on a node, or its address without tokens; nothing for a wrong or missing
  // token.
  std::optional<std::string> ClientKey(const THttpRequest& req) const {
    if (Options.Tokens.empty() && !Sessions.Required()) {
      return "client " + req.RemoteAddress;
    }
    const std::string token = req.Header("Bearer");
    for (size_t i = 0; i < Options.Tokens.size(); ++i) {
      if (SameToken(token, Options.Tokens[i])) {
        return "token " + std::to_string(i + 1);
      }
    }
    if (auto session = Sessions.KeyOf(token)) {
      return *session;
    }
    return std::nullopt;
  }

  THttpAdmission Admit(const THttpRequest& req) override {
    const TRoute route = RouteOf(req.Path);
    const bool post = req.Method == "POST";
    if (route == TRoute::None) {
      return {Text("Unknown path\n", 404)};
    }
    if (route == TRoute::Page && !post) {
      return {Text(RenderVersionText() +
                   " is running. Point Orvani at this address (WRPSERVER) to use it.\n")};
    }
    if (post != (route == TRoute::Page)) {
      THttpResponse refused = Text("Method not allowed\n", 405);
      refused.Headers.emplace_back("Allow", post ? "GET" : "POST");
      return {refused};
    }
    if (route == TRoute::StartPage) {
      // Public content, so no token: the browser of this server loads it like any web page.
      if (StartPage.empty() || req.Path != "/start/") {
        return {Text("Unknown path\n", 404)};
      }
      THttpResponse page = Text(StartPage);
      page.ContentType = "text/html; charset=utf-8";
      return {page};
    }
    const bool tokenless = Options.Tokens.empty() && !Sessions.Required();
    if (std::string refused = WebPageRefusal(req, tokenless); !refused.empty()) {
      return {Text(refused, 403)};
    }
    if (route == TRoute::Download) {
      // The name is the capability: the client's download manager fetches it without the token.
      std::string owner;
      if (!Tabs.Download(DownloadName(req), &owner)) {
        return {Text("No such download\n", 404)};
      }
      // In a queue of their own: a client's page requests do not wait behind its downloads.
      return {std::nullopt, 0, owner + " downloads"};
    }
    const auto key = ClientKey(req);
    if (!key) {
      return {Text("Wrong or missing token\n", 401)};
    }
    // Pictures are looked up without the tab, so they need not wait behind the client's page.
    return {std::nullopt, route == TRoute::Page ? kMaxFormBytes : 0,
            route == TRoute::Picture ? "" : *key};
  }

  THttpResponse Refuse(THttpRefusal why, const THttpRequest& req) override {
    static const std::map<THttpRefusal, std::pair<int, std::string>> answers = {
        {THttpRefusal::BodyTooLarge,
         {413, "The request is larger than the server takes (" + std::to_string(kMaxFormBytes) +
                   " bytes)"}},
        {THttpRefusal::Busy,
         {503, "The server is busy with this client's earlier requests; please try again"}},
        {THttpRefusal::Stopping, {503, "The server is stopping; please try again later"}},
    };
    const auto& [status, text] = answers.at(why);
    const TRoute route = RouteOf(req.Path);
    if (route == TRoute::Page || route == TRoute::Click) {
      return Error(text); // the client shows it in place of the page
    }
    THttpResponse answer = Text(text + "\n", status);
    if (status == 503) {
      answer.Headers.emplace_back("Retry-After", "1");
    }
    return answer;
  }

  THttpResponse Handle(const THttpRequest& req) override {
    switch (RouteOf(req.Path)) {
    case TRoute::Page:
      return PageForm(req);
    case TRoute::Click:
      return Click(req);
    case TRoute::Position:
      return Position(req);
    case TRoute::Clipboard:
      return Clipboard(req);
    case TRoute::Picture:
      return Picture(req);
    case TRoute::Download:
      return Download(req);
    default:
      return Text("Unknown path\n", 404); // answered by Admit
    }
  }

  // Why the tab's page was ended for its memory; "" when it was not.
  std::string EndedForMemory(const TBrowserTab& tab) const {
    if (!tab.Crashed() || !MemoryCap.EndedNear(tab.CrashedAt())) {
      return "";
    }
    return "The page took more memory than the server allows a tab (" +
           std::to_string(Options.MaxTabMemoryMiB) +
           " MiB) and was ended; please load another page";
  }

  // The client's tab, opened in the running browser when it has none, its browser ended or its
  // page crashed or hung. A request that acts on the page shown (onPage) finds the new tab on the
  // client's last good page, so that its old picture and map stay valid; but a page ended for its
  // memory is reported instead, and not loaded again.
  TBrowserTab& EnsureTab(TClientTab& client, bool onPage, const THttpRequest& req) {
    // The tab's waits end once the client has hung up: its next request need not wait for them.
    auto abandoned = [gone = req.HungUp] { return gone->load(); };
    if (Stopping) {
      throw std::runtime_error("the server is stopping");
    }
    if (client.Tab) {
      if (std::string ended = EndedForMemory(*client.Tab); !ended.empty()) {
        client.Tab.reset();
        client.LastGoodUrl.clear();
        if (onPage) {
          throw std::runtime_error(ended);
        }
      }
    }
    auto process = Browser.Process();
    if (!client.Tab || client.Tab->Browser() != process.get() || client.Tab->Crashed() ||
        client.Tab->Hung()) {
      client.Tab.reset();
      client.Tab = std::make_unique<TBrowserTab>(process, Browser.Downloads(),
                                                 std::chrono::milliseconds(Options.LoadTimeoutMs));
      client.Tab->BlockUrls(OwnUrls());
      if (onPage && !client.LastGoodUrl.empty()) {
        const TPageRequest& last = client.LastRequest;
        client.Tab->BeginRequest(abandoned);
        client.Tab->SetViewport({last.Width, last.Height, last.ViewHeight, last.Zoom});
        client.Tab->SetLanguages(last.Languages);
        client.Tab->Navigate(client.LastGoodUrl);
      } else {
        client.MapName = OpaqueName();
      }
    }
    client.Tab->BeginRequest(abandoned);
    return *client.Tab;
  }

  // This server's request paths on its port, under any host name: pages never reach them (the
  // start page, public content, stays reachable).
  std::vector<std::string> OwnUrls() const {
    std::vector<std::string> patterns;
    const std::string base = "*://*:" + std::to_string(Port);
    for (const char* path : {"/", "/?*", "/map/*", "/pos/*", "/clip/*", "/img/*", "/dl/*"}) {
      patterns.push_back(base + path);
    }
    return patterns;
  }

  // The answer for a failed request on the client's tab; restarts the browser when it ended.
  THttpResponse Failure(TClientTab& client, const TDevToolsError& e) {
    if (e.BrowserGone || !client.Tab || !client.Tab->Browser()->Alive()) {
      client.Tab.reset();
      if (Stopping) {
        return Error("The server is stopping; please try again later");
      }
      std::cout << "orvani-render: " << client.Key << ": " << kBrowserEnded << std::endl;
      try {
        Browser.Process(); // started again now, so that the next request is quick
      } catch (const std::exception& restart) {
        std::cout << "orvani-render: " << restart.what() << std::endl;
      }
      return Error(kBrowserEnded);
    }
    std::cout << "orvani-render: " << client.Key << ": " << e.what() << std::endl;
    if (client.Tab && client.Tab->Crashed()) {
      std::string ended = EndedForMemory(*client.Tab);
      client.Tab.reset();
      return Error(ended.empty() ? "The page crashed the browser's tab; please load it again"
                                 : ended);
    }
    return Error(e.what());
  }

  // The one way a request reaches a client's state: taken (made when `open`), used by work, and
  // every failure turned into an answer. Without state or tab (when not `open`), or on failure
  // when `quiet`, the answer is `fallback`.
  template <typename F>
  THttpResponse OnClient(const THttpRequest& req, bool open, bool quiet,
                         const THttpResponse& fallback, F&& work) {
    const std::string key = ClientKey(req).value_or("");
    TClientUse client(Tabs, open ? Tabs.Acquire(key) : Tabs.AcquireExisting(key));
    if (!client) {
      return open ? Error("The server has as many clients as it takes; please try again later")
                  : fallback;
    }
    if (!open && !client->Tab) {
      return fallback;
    }
    try {
      return work(*client);
    } catch (const TDevToolsError& e) {
      if (!quiet) {
        return Failure(*client, e);
      }
      std::cout << "orvani-render: " << key << ": " << req.Path << ": " << e.what() << std::endl;
    } catch (const std::exception& e) {
      std::cout << "orvani-render: " << key << ": " << req.Path << ": " << e.what() << std::endl;
      if (!quiet) {
        return Error(std::string("The page could not be shown: ") + e.what());
      }
    }
    return fallback;
  }

  // Captures the tab and answers with the page answer; the picture is kept for its GET.
  // The answer carries a Server-Timing header, in milliseconds: the request's action until the
  // page settled (load, input, paint), Chromium's capture, our decoding of its screenshot, our
  // quantising and encoding, and the whole request.
  THttpResponse AnswerPage(TClientTab& client, TBrowserTab& tab, const THttpRequest& req,
                           std::chrono::steady_clock::time_point begun) {
    using TClock = std::chrono::steady_clock;
    auto ms = [](TClock::duration d) {
      return std::to_string(std::chrono::duration<double, std::milli>(d).count());
    };
    const TPageRequest& settings = client.LastRequest;
    TPictureBudget::TGrant memory; // held until the picture has been encoded
    const auto taken =
        PictureMemory.Take(PictureBytes(settings.Width, settings.Height, Limits.MaxHeight),
                           std::chrono::milliseconds(Options.PictureWaitMs), memory,
                           [&req] { return req.ClientGone(); });
    if (taken != TPictureBudget::TResult::Granted) {
      return Error(PictureMemory.Refusal(taken));
    }
    const auto captureStart = TClock::now();
    const bool jpeg = settings.Kind == TPictureKind::Jpeg; // Chromium's own JPEG is the picture
    std::string png = tab.Capture(Limits.MaxHeight, jpeg ? kJpegQuality : 0);
    const auto captureEnd = TClock::now();
    TPagePicture made = MakePagePicture(std::move(png), settings,
                                        ParseLinkSpeed(req.Header(kLinkHeader)).value_or(0));
    TStoredPicture& picture = made.Picture;
    TPageAnswer answer;
    answer.Width = made.Width;
    answer.Height = made.Height;
    const auto decodeEnd = made.Decoded;
    const auto encodeEnd = TClock::now();
    const TPageState state = tab.State();
    if (CheckPageUrl(state.Url).empty()) {
      client.LastGoodUrl = state.Url;
    }
    answer.Title = state.Title;
    answer.PageUrl = state.Url;
    answer.PicturePath = wire::kPicturePrefix + picture.Name;
    answer.MapPath = wire::kMapPrefix + client.MapName + ".map";
    if (auto download = tab.TakeNewDownload()) {
      Tabs.StoreDownload(client, *download);
      std::string host = req.Header("Host");
      if (host.empty()) {
        host = "127.0.0.1:" + std::to_string(Port);
      }
      answer.DownloadUrl = "http://" + host + wire::kDownloadPrefix + download->Name + "/" +
                           EncodeFormText(download->FileName);
      answer.DownloadMime = download->MimeType;
    }
    // A client that named its picture may get an unchanged one or a delta with the answer.
    std::optional<TInlinePicture> inlined = Sent.Inline(
        ClientKey(req).value_or(""), picture.Bytes, picture.MimeType, req.Header(kInlineHeader));
    Tabs.StorePicture(client, std::move(picture));
    THttpResponse res = Text(WritePageAnswer(answer));
    if (inlined) {
      res.Body += inlined->Body;
      res.Headers.emplace_back(kInlineHeader, inlined->Header);
    }
    res.ContentType = "text/html; charset=utf-8";
    const auto end = TClock::now();
    res.Headers.emplace_back("Server-Timing", "input;dur=" + ms(captureStart - begun) +
                                                  ", capture;dur=" + ms(captureEnd - captureStart) +
                                                  ", decode;dur=" + ms(decodeEnd - captureEnd) +
                                                  ", encode;dur=" + ms(encodeEnd - decodeEnd) +
                                                  ", total;dur=" + ms(end - begun));
    return res;
  }

  THttpResponse PageForm(const THttpRequest& req) {
    const auto begun = std::chrono::steady_clock::now();
    auto parsed = ReadPageRequest(ParseFormBody(req.Body), Limits);
    if (!parsed.Value) {
      return Error(parsed.Error);
    }
    const TPageRequest& request = *parsed.Value;
    if (std::string refused = CheckPageUrl(request.Url); !refused.empty()) {
      return Error(refused);
    }
    return OnClient(req, true, false, {}, [&](TClientTab& client) {
      TBrowserTab& tab = EnsureTab(client, request.Action != TPageAction::None, req);
      client.LastRequest = request;
      tab.SetViewport({request.Width, request.Height, request.ViewHeight, request.Zoom});
      tab.SetLanguages(request.Languages);
      if (request.Action == TPageAction::None || !tab.HasPage()) {
        tab.Navigate(request.Url);
      }
      ApplyPageAction(tab, request);
      return AnswerPage(client, tab, req, begun);
    });
  }

  THttpResponse Click(const THttpRequest& req) {
    const auto begun = std::chrono::steady_clock::now();
    auto click = ReadClickQuery(req.Query, Limits);
    if (!click.Value) {
      return Error(click.Error);
    }
    return OnClient(req, false, false, Error(kPageGone), [&](TClientTab& client) {
      if (!client.Tab->HasPage() ||
          NameBetween(req.Path, wire::kMapPrefix, ".map") != client.MapName) {
        return Error(kPageGone);
      }
      TBrowserTab& tab = EnsureTab(client, true, req);
      const TClick& c = *click.Value;
      if (c.IsClick()) {
        tab.Click(c.X1, c.Y1);
      } else {
        tab.Drag(c.X1, c.Y1, c.X2, c.Y2);
      }
      return AnswerPage(client, tab, req, begun);
    });
  }

  THttpResponse Position(const THttpRequest& req) {
    auto point = ReadPointQuery(req.Query, Limits);
    const THttpResponse none = Text(""); // no link reported
    if (!point.Value) {
      return none;
    }
    return OnClient(req, false, true, none, [&](TClientTab& client) {
      if (NameBetween(req.Path, wire::kPosPrefix, ".map") != client.MapName) {
        return none;
      }
      auto link = client.Tab->LinkAt(point.Value->X, point.Value->Y);
      return link ? Text(WritePosAnswer(link->Link, link->Left, link->Top, link->Right,
                                        link->Bottom))
                  : none;
    });
  }

  THttpResponse Clipboard(const THttpRequest& req) {
    return OnClient(req, false, true, Text(WriteClipboardAnswer("")), [&](TClientTab& client) {
      std::string text;
      if (req.Query == "copy") {
        text = client.Tab->SelectedText();
        if (!text.empty()) {
          client.LastCopied = text;
        }
      } else {
        text = client.Tab->ClipboardText();
        if (text.empty()) {
          text = client.LastCopied;
        }
      }
      return Text(WriteClipboardAnswer(text));
    });
  }

  THttpResponse Picture(const THttpRequest& req) {
    auto picture = Tabs.Picture(ClientKey(req).value_or(""),
                                req.Path.substr(std::strlen(wire::kPicturePrefix)));
    if (!picture) {
      return Text("No such picture\n", 404);
    }
    TPictureReply reply =
        Sent.Answer(ClientKey(req).value_or(""), std::move(picture->Bytes), picture->MimeType,
                    req.Header("If-None-Match"), !req.Header(kDeltaHeader).empty());
    THttpResponse res;
    res.Status = reply.Status;
    res.Headers = std::move(reply.Headers);
    if (reply.Status == 200) {
      res.Body = std::move(reply.Body);
      res.ContentType = reply.MimeType;
    }
    return res;
  }

  // "/dl/<name>/<file name>" -> "<name>"
  static std::string DownloadName(const THttpRequest& req) {
    const std::string rest = req.Path.substr(std::strlen(wire::kDownloadPrefix));
    return rest.substr(0, rest.find('/'));
  }

  THttpResponse Download(const THttpRequest& req) {
    const std::string name = DownloadName(req);
    auto offered = Tabs.Download(name);
    if (!offered) {
      return Text("No such download\n", 404);
    }
    auto downloads = Browser.Downloads();
    TDownloadRequest request;
    request.Name = name;
    request.MimeType = offered->MimeType;
    request.WaitBound = std::chrono::seconds(Options.DownloadSeconds + 5);
    request.Stopping = [this] { return Stopping.load(); };
    request.Taken = [this, downloads, name] {
      downloads->Taken(name);
      Tabs.ForgetDownload(name);
    };
    return AnswerDownload(*downloads, request);
  }

  void Stop() {
    if (!Http) {
      return;
    }
    Stopping = true;
    Http->Stop();
    // Requests still running wait on the browser; ending it ends their waiting at once.
    try {
      if (Browser.Starts() > 0) {
        ::kill(Browser.Process()->Pid(), SIGKILL);
      }
    } catch (const std::exception& e) {
      std::cout << "orvani-render: " << e.what() << std::endl;
    }
    Http->JoinWorkers();
    Http.reset();
  }
};

TRenderServer::TRenderServer(const TRenderOptions& options)
    : impl_(std::make_unique<Impl>(options)) {
  // A node takes only the session tokens its distributor hands out.
  const TListenChoice listen =
      ChooseListenAddress(options.Address, !options.Tokens.empty() || options.Node.Enabled());
  if (!listen.Error.empty()) {
    throw std::runtime_error(listen.Error);
  }
  if (!options.StartPage.empty()) {
    std::ifstream file(options.StartPage, std::ios::binary);
    if (!file) {
      throw std::runtime_error("Cannot read the start page " + options.StartPage);
    }
    impl_->StartPage.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  }
  RemoveStaleProfileDrawers(ProfileDrawerParent());
  impl_->Browser.Process();
  const int fd = ListenOn(listen.Address, options.Port);
  impl_->Port = BoundPort(fd);
  impl_->Options.Address = listen.Address;
  listenFd_ = fd;
  if (options.Node.Enabled()) {
    impl_->Node = MakeNodeInterface(options, BaseUrl().substr(std::strlen("http://")),
                                    impl_->Sessions, impl_->Tabs);
  }
}

TRenderServer::~TRenderServer() {
  Stop();
  if (listenFd_ >= 0) {
    ::close(listenFd_);
  }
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
  THttpLimits limits;
  // Each client runs one request at a time; a few more threads serve pictures meanwhile.
  limits.Workers = impl_->Options.MaxTabs + 4;
  impl_->Http = std::make_unique<THttpService>(listenFd_, *impl_, limits);
  listenFd_ = -1;
  if (impl_->Node) {
    impl_->Node->Start();
  }
}

std::string TRenderServer::NodeBaseUrl() const {
  return impl_->Node ? impl_->Node->BaseUrl() : "";
}

void TRenderServer::Stop() {
  if (impl_->Node) {
    impl_->Node->Stop();
  }
  impl_->Stop();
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
