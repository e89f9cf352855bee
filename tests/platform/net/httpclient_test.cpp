// THttpClient against the local test server: redirects, Host and Bearer per hop, reason text,
// header lines, methods and bodies, allowed statuses, progress, Terminate and transport failures.
#include "platform/net/httpclient.h"

#include "support/testcerts.h"
#include "support/testserver.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <dlfcn.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <condition_variable>
#include <cstring>
#include <future>
#include <mutex>
#include <sstream>
#include <thread>

// A name server that never answers, for one host name: this program's own getaddrinfo stands in
// front of the C library's (libcurl's resolver thread calls it), holds every look-up of that name
// until the test lets it go, and passes every other name on.
namespace {

// The match is an exact strcmp, so a test that wants the hanging look-up must spell the host in
// its URL just like this.
constexpr const char* kSilentDnsHost = "silent-dns.test";

// Mutex guards Released and Waiting. Changed serves both directions: a look-up signals that it has
// arrived, and the test signals that it may go.
struct TSilentResolver {
  std::mutex Mutex;
  std::condition_variable Changed;
  bool Released = false;
  int Waiting = 0;
};

// A local static is built on first use, and C++ makes that safe when the test and the resolver
// thread arrive here together.
TSilentResolver& SilentResolver() {
  static TSilentResolver resolver;
  return resolver;
}

} // namespace

// C linkage gives this the same symbol name as the library function, which is what lets calls from
// libcurl end up here.
extern "C" int getaddrinfo(const char* node, const char* service, const struct addrinfo* hints,
                           struct addrinfo** result) {
  // node may legally be null in getaddrinfo, and strcmp must not see that.
  if (node != nullptr && std::strcmp(node, kSilentDnsHost) == 0) {
    TSilentResolver& resolver = SilentResolver();
    std::unique_lock<std::mutex> lock(resolver.Mutex);
    // Counted and announced before the wait, so a test that sees Waiting above 0 knows a look-up
    // is really hanging.
    ++resolver.Waiting;
    resolver.Changed.notify_all();
    // The wait gives up the mutex while it sleeps. The predicate copes with spurious wake-ups and
    // with a release that came before the look-up did.
    resolver.Changed.wait(lock, [&resolver] { return resolver.Released; });
    --resolver.Waiting;
    // Reports a temporary failure. *result is left untouched, since there is no address list to
    // hand over.
    return EAI_AGAIN;
  }
  using TGetAddrInfo = int (*)(const char*, const char*, const struct addrinfo*, struct addrinfo**);
  // RTLD_NEXT searches the objects loaded after this one and so finds the C library's function;
  // calling getaddrinfo by name here would recurse for ever. The pointer is looked up once.
  static const auto real = reinterpret_cast<TGetAddrInfo>(dlsym(RTLD_NEXT, "getaddrinfo"));
  return real(node, service, hints, result);
}

namespace orvani {
namespace {

using test::kOtherTestHost;
using test::kTestHost;
using test::TBodyMode;
using test::TRecordedRequest;
using test::TScriptedAnswer;
using test::TTestServer;

// An upper bound for things that should happen promptly. It is used up only when something hangs,
// and then the test fails instead of blocking.
constexpr std::chrono::seconds kGenerous{5};

// Each test gets its own server, client and target stream. The server is declared first and so is
// destroyed last, after the client that talks to it.
class HttpClientTest : public ::testing::Test {
protected:
  void SetUp() override { test::UseTestServices(); }
  void TearDown() override { SetServices(TServices()); }

  std::string Url(const std::string& path, const std::string& host = kTestHost) const {
    return server.Url(path, host);
  }
  // The form a Host header takes when the port is not the scheme's default one.
  std::string HostOf(const std::string& host) const {
    return host + ":" + std::to_string(server.Port());
  }

  TTestServer server;
  THttpClient client;
  std::ostringstream body;
};

// /hop/N redirects to /hop/N-1; /hop/0 answers "end".
void ServeRedirectChain(TTestServer& server) {
  // substr(5) cuts off "/hop/", so "/hop/16" gives 16 and redirects to "/hop/15". A path without a
  // number after that prefix would make stoi throw, so tests must ask for /hop/N only.
  server.SetHandler([](const TRecordedRequest& request) {
    int remaining = std::stoi(request.Path.substr(5));
    if (remaining == 0) {
      return TScriptedAnswer::Text("end");
    }
    return TScriptedAnswer::Redirect(302, "/hop/" + std::to_string(remaining - 1));
  });
}

TEST_F(HttpClientTest, FollowsSixteenRedirects) {
  ServeRedirectChain(server);
  client.AllowRedirects = true;
  client.Get(Url("/hop/16"), body);
  EXPECT_EQ(body.str(), "end");
  EXPECT_EQ(client.ResponseStatusCode(), 200);
  // Sixteen redirecting answers, /hop/16 down to /hop/1, plus the final /hop/0.
  EXPECT_EQ(server.RequestCount(), 17u);
  EXPECT_EQ(client.EffectiveUrl(), Url("/hop/0"));
}

TEST_F(HttpClientTest, SeventeenthRedirectIsAnError) {
  ServeRedirectChain(server);
  client.AllowRedirects = true;
  try {
    client.Get(Url("/hop/17"), body);
    FAIL() << "no error";
  } catch (const THttpError& error) {
    EXPECT_NE(std::string(error.what()).find("redirect"), std::string::npos) << error.what();
  }
  // /hop/17 down to /hop/1 makes 17 requests. The answer to /hop/1 is the seventeenth redirect,
  // and it is refused before /hop/0 is asked for.
  EXPECT_EQ(server.RequestCount(), 17u);
  EXPECT_EQ(server.Requests().back().Path, "/hop/1");
  EXPECT_EQ(body.str(), "") << "redirect bodies are not the answer";
}

TEST_F(HttpClientTest, RedirectsAreNotFollowedUnlessAllowed) {
  server.Answer("GET", "/old", TScriptedAnswer::Redirect(301, "/new"));
  client.Get(Url("/old"), body);
  EXPECT_EQ(client.ResponseStatusCode(), 301);
  EXPECT_EQ(client.GetResponseHeader("Location"), "/new");
  // With following switched off the 301 is itself the answer, so its body reaches the target. When
  // redirects are followed their bodies are dropped.
  EXPECT_EQ(body.str(), "redirected");
  EXPECT_EQ(server.RequestCount(), 1u);
}

TEST_F(HttpClientTest, RelativeRedirectTargetsResolveAgainstTheRedirectingUrl) {
  struct Case {
    std::string location;
    std::string path;
    std::string query;
  };
  // All targets are resolved against /dir/page: a plain name replaces the last segment, a leading
  // slash replaces the whole path, a lone query keeps the path, and "//" keeps only the scheme.
  const Case cases[] = {
      {"next?x=1", "/dir/next", "x=1"},
      {"/top", "/top", ""},
      {"../up", "/up", ""},
      {"?q=2", "/dir/page", "q=2"},
      {"//" + std::string(kOtherTestHost) + ":" + std::to_string(server.Port()) + "/far", "/far",
       ""},
  };
  client.AllowRedirects = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.location);
    // /dir/page without a query redirects; everything else lands.
    server.SetHandler([location = c.location](const TRecordedRequest& request) {
      // The test on the query ends the "?q=2" case: its target is /dir/page again, and without
      // this check it would redirect for ever.
      if (request.Path == "/dir/page" && request.Query.empty()) {
        return TScriptedAnswer::Redirect(302, location);
      }
      return TScriptedAnswer::Text("landed");
    });
    // The server's record keeps growing from case to case, so the two requests of this round are
    // counted from here.
    size_t before = server.RequestCount();
    std::ostringstream out;
    client.Get(Url("/dir/page"), out);
    std::vector<TRecordedRequest> requests = server.Requests();
    ASSERT_EQ(requests.size(), before + 2);
    EXPECT_EQ(requests.back().Path, c.path);
    EXPECT_EQ(requests.back().Query, c.query);
    EXPECT_EQ(out.str(), "landed");
  }
}

TEST_F(HttpClientTest, CrossHostRedirectNamesTheNewHostOnceAndDropsBearer) {
  server.Answer("GET", "/start", TScriptedAnswer::Redirect(302, Url("/final", kOtherTestHost)));
  server.Answer("GET", "/final", TScriptedAnswer::Text("there"));
  client.AllowRedirects = true;
  client.SetRequestHeader("Bearer", "secret-token");
  // The leading blank is not part of the value the server reads back further down.
  client.SetRequestHeader("User-Agent", " Orvani 0.7 arm-AROS");
  client.SetRequestHeader("Host", HostOf(kTestHost)); // as a caller may set it for the first URL
  client.Get(Url("/start"), body);

  std::vector<TRecordedRequest> requests = server.Requests();
  ASSERT_EQ(requests.size(), 2u);
  // HeaderCount catches a duplicate that reading the value alone would miss. The Host set by hand
  // must neither be doubled on the first hop nor be carried over to the second.
  EXPECT_EQ(requests[0].HeaderCount("Host"), 1);
  EXPECT_EQ(requests[0].Header("Host"), HostOf(kTestHost));
  EXPECT_EQ(requests[0].Header("Bearer"), "secret-token");
  EXPECT_EQ(requests[1].HeaderCount("Host"), 1);
  EXPECT_EQ(requests[1].Header("Host"), HostOf(kOtherTestHost));
  // The token was given for the first host, so another host must not receive it, while ordinary
  // headers such as User-Agent go along.
  EXPECT_EQ(requests[1].HeaderCount("Bearer"), 0);
  EXPECT_EQ(requests[1].Header("User-Agent"), "Orvani 0.7 arm-AROS");
  EXPECT_EQ(body.str(), "there");
  EXPECT_EQ(client.EffectiveUrl(), Url("/final", kOtherTestHost));
}

TEST_F(HttpClientTest, SameHostRedirectKeepsBearer) {
  // The relative target keeps host, port and scheme, which is the condition for the token to
  // travel on.
  server.Answer("GET", "/start", TScriptedAnswer::Redirect(307, "/final"));
  server.Answer("GET", "/final", TScriptedAnswer::Text("here"));
  client.AllowRedirects = true;
  client.SetRequestHeader("Bearer", "secret-token");
  client.Get(Url("/start"), body);
  std::vector<TRecordedRequest> requests = server.Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[1].HeaderCount("Bearer"), 1);
  EXPECT_EQ(requests[1].Header("Bearer"), "secret-token");
  EXPECT_EQ(requests[1].Header("Host"), HostOf(kTestHost));
}

TEST_F(HttpClientTest, RedirectKeepsOrDropsTheMethodAsTheStatusSays) {
  struct Case {
    int status;
    std::string method;
    std::string expectedMethod;
    bool keepsBody;
  };
  // 303 turns both POST and PUT into GET, 301 and 302 do so only for POST, and 307 and 308 keep
  // method and body. When the method becomes GET the body is dropped as well.
  const Case cases[] = {
      {303, "POST", "GET", false}, {302, "POST", "GET", false}, {301, "POST", "GET", false},
      {307, "POST", "POST", true}, {308, "PUT", "PUT", true},   {303, "PUT", "GET", false},
      {302, "PUT", "PUT", true},
  };
  client.AllowRedirects = true;
  server.Answer("*", "/to", TScriptedAnswer::Text("done"));
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.status) + " " + c.method);
    // Set anew in each round, so the same path answers with the status of the current case.
    server.Answer("*", "/from", TScriptedAnswer::Redirect(c.status, "/to"));
    std::ostringstream out;
    if (c.method == "POST") {
      client.Post(Url("/from"), "application/x-www-form-urlencoded", "a=1", out);
    } else {
      client.Put(Url("/from"), "", "a=1", out);
    }
    TRecordedRequest last = server.Requests().back();
    EXPECT_EQ(last.Method, c.expectedMethod);
    EXPECT_EQ(last.Body, c.keepsBody ? "a=1" : "");
    EXPECT_EQ(out.str(), "done");
  }
}

TEST_F(HttpClientTest, ReasonTextIsTheServersOwn) {
  struct Case {
    int status;
    std::string reason;
  };
  // An unusual phrase, doubled blanks and an empty reason must all come through unchanged. A text
  // looked up from the status number would fail here.
  const Case cases[] = {
      {200, "OK"}, {404, "Nicht gefunden"}, {299, "Custom  reason, with  blanks"}, {500, ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    server.Answer("GET", "/r", TScriptedAnswer::WithStatus(c.status, c.reason, "x"));
    std::ostringstream out;
    client.Get(Url("/r"), out);
    EXPECT_EQ(client.ResponseStatusCode(), c.status);
    EXPECT_EQ(client.ResponseStatusText(), c.reason);
    EXPECT_EQ(out.str(), "x");
  }
}

TEST_F(HttpClientTest, HeaderLinesArriveRawAndBeforeTheBody) {
  TScriptedAnswer answer = TScriptedAnswer::Text("body!");
  answer.Headers.emplace_back("X-One", "1");
  answer.Headers.emplace_back("X-Two", "a: b");
  answer.Headers.emplace_back("Set-Cookie", "first");
  answer.Headers.emplace_back("Set-Cookie", "second");
  server.Answer("GET", "/h", answer);
  std::vector<std::string> seen;
  bool dataBeforeHeaders = false;
  client.OnHeader = [&](const std::string& line) { seen.push_back(line); };
  // seen is filled by OnHeader, so it is empty in this handler only if data came ahead of the
  // header lines.
  client.OnDataReceived = [&](int64_t, int64_t) { dataBeforeHeaders = seen.empty(); };
  client.Get(Url("/h"), body);

  const std::vector<std::string> expected = {
      "Content-Type: text/plain", "X-One: 1",           "X-Two: a: b",
      "Set-Cookie: first",        "Set-Cookie: second", "Content-Length: 5"};
  // The list holds neither the status line nor line endings, and repeated names stay separate
  // entries in the order they were sent.
  EXPECT_EQ(client.ResponseHeaders(), expected);
  EXPECT_EQ(seen, expected);
  EXPECT_FALSE(dataBeforeHeaders);
  // Names are matched without regard to case, and the value starts after the first colon, so
  // "X-Two: a: b" gives "a: b".
  EXPECT_EQ(client.GetResponseHeader("x-two"), "a: b");
  // Of several headers with the same name the first one is returned; the others can be read only
  // through ResponseHeaders.
  EXPECT_EQ(client.GetResponseHeader("Set-Cookie"), "first");
  EXPECT_EQ(client.GetResponseHeader("X-Missing"), "");
}

TEST_F(HttpClientTest, OnHeaderSeesOnlyTheFinalAnswerAfterRedirects) {
  server.Answer("GET", "/a", TScriptedAnswer::Redirect(302, "/b"));
  server.Answer("GET", "/b", TScriptedAnswer::Text("b"));
  std::vector<std::string> seen;
  client.OnHeader = [&](const std::string& line) { seen.push_back(line); };
  client.AllowRedirects = true;
  client.Get(Url("/a"), body);
  // The 302's own header lines, its Location among them, must not reach the handler, or a caller
  // would mix them with those of the page.
  EXPECT_EQ(seen, (std::vector<std::string>{"Content-Type: text/plain", "Content-Length: 1"}));
}

TEST_F(HttpClientTest, RequestHeadersByNameIncludingBearer) {
  server.Answer("GET", "/", TScriptedAnswer::Text("ok"));
  client.SetRequestHeader("Bearer", "one");
  client.SetRequestHeader("bearer", "two"); // same name: replaces
  client.SetRequestHeader("Accept", "*/*");
  client.SetRequestHeader("X-Empty", "");
  client.SetRequestHeader("X-Gone", "1");
  client.RemoveRequestHeader("x-gone");
  client.Get(Url("/"), body);
  TRecordedRequest request = server.Requests().at(0);
  EXPECT_EQ(request.HeaderCount("Bearer"), 1);
  EXPECT_EQ(request.Header("Bearer"), "two");
  // The token travels in a header that is itself named Bearer, not in the usual Authorization
  // header.
  EXPECT_EQ(request.HeaderCount("Authorization"), 0);
  EXPECT_EQ(request.HeaderCount("Accept"), 1);
  // libcurl takes "Name:" with nothing after it as an order to leave the header out, so an empty
  // value needs its own form to be sent at all.
  EXPECT_EQ(request.HeaderCount("X-Empty"), 1);
  EXPECT_EQ(request.HeaderCount("X-Gone"), 0);
  EXPECT_EQ(request.HeaderCount("Host"), 1);

  client.ClearRequestHeaders();
  client.Get(Url("/"), body);
  EXPECT_EQ(server.Requests().at(1).HeaderCount("Bearer"), 0);
}

TEST_F(HttpClientTest, HeaderValuesWithLineBreaksAreRefused) {
  // The line break would end the Bearer line and turn the rest into a header of its own. Setting
  // the value does not throw here; the error comes when the request is made.
  client.SetRequestHeader("Bearer", "token\r\nX-Injected: 1");
  EXPECT_THROW(client.Get(Url("/"), body), THttpError);
  // Refused before any request reaches the server.
  EXPECT_EQ(server.RequestCount(), 0u);
}

TEST_F(HttpClientTest, PostAndPutSendTheirBodies) {
  server.Answer("*", "/form", TScriptedAnswer::Text("answer"));
  client.Post(Url("/form"), "application/x-www-form-urlencoded", "url=a%20b&w=800", body);
  client.Put(Url("/form"), "", "ssl=1", body);
  std::vector<TRecordedRequest> requests = server.Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].Method, "POST");
  EXPECT_EQ(requests[0].Body, "url=a%20b&w=800");
  EXPECT_EQ(requests[0].Header("Content-Type"), "application/x-www-form-urlencoded");
  // An Expect header would ask the server for an interim answer before the body is sent.
  EXPECT_EQ(requests[0].HeaderCount("Expect"), 0);
  EXPECT_EQ(requests[1].Method, "PUT");
  EXPECT_EQ(requests[1].Body, "ssl=1");
  EXPECT_EQ(requests[1].HeaderCount("Content-Type"), 0) << "an empty content type sends none";
  EXPECT_EQ(requests[1].Header("Content-Length"), "5");
  // Both calls wrote to the same stream. The client appends to its target and does not clear it.
  EXPECT_EQ(body.str(), "answeranswer");
}

TEST_F(HttpClientTest, LargePostBodyArrivesWhole) {
  server.Answer("POST", "/big", TScriptedAnswer::Text("ok"));
  std::string big(3 * 1024 * 1024, 'q');
  // One odd byte at a known place reveals shifted or reordered pieces, which a body of equal bytes
  // would hide.
  big[12345] = '!';
  client.Post(Url("/big"), "application/octet-stream", big, body);
  EXPECT_EQ(server.Requests().at(0).Body, big);
}

TEST_F(HttpClientTest, HeadReadsStatusAndHeadersOnly) {
  TScriptedAnswer answer = TScriptedAnswer::WithStatus(204, "No Content");
  answer.Headers.emplace_back("X-Session", "alive");
  server.Answer("HEAD", "/", answer);
  client.Head(Url("/"));
  EXPECT_EQ(server.Requests().at(0).Method, "HEAD");
  EXPECT_EQ(client.ResponseStatusCode(), 204);
  EXPECT_EQ(client.GetResponseHeader("X-Session"), "alive");

  server.Answer("HEAD", "/doc", TScriptedAnswer::Text(std::string(5000, 'd')));
  client.Head(Url("/doc"));
  EXPECT_EQ(client.ResponseStatusCode(), 200);
  // The header announces 5000 bytes that never follow an answer to HEAD, so the client must finish
  // without waiting for them.
  EXPECT_EQ(client.GetResponseHeader("Content-Length"), "5000");
}

TEST_F(HttpClientTest, DeleteSendsDeleteAndReadsTheAnswer) {
  server.Answer("DELETE", "/session", TScriptedAnswer::WithStatus(202, "Accepted", "bye"));
  client.Delete(Url("/session"), body);
  EXPECT_EQ(server.Requests().at(0).Method, "DELETE");
  EXPECT_EQ(server.Requests().at(0).Body, "");
  EXPECT_EQ(client.ResponseStatusCode(), 202);
  EXPECT_EQ(body.str(), "bye");
}

TEST_F(HttpClientTest, AllowedStatusCodes) {
  struct Case {
    int status;
    bool accepted;
  };
  const Case cases[] = {{202, true}, {204, true}, {200, false}, {404, false}};
  // Once the list is filled it is the whole rule: 200 is refused here because it is not listed.
  client.AllowedStatusCodes = {202, 204};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    server.Answer("HEAD", "/", TScriptedAnswer::WithStatus(c.status, "Reason"));
    if (c.accepted) {
      EXPECT_NO_THROW(client.Head(Url("/")));
    } else {
      try {
        client.Head(Url("/"));
        ADD_FAILURE() << "accepted";
      } catch (const THttpError& error) {
        EXPECT_NE(std::string(error.what()).find(std::to_string(c.status)), std::string::npos);
      }
    }
    // Holds for refused answers too, so a caller that catches the error can still ask for the
    // status.
    EXPECT_EQ(client.ResponseStatusCode(), c.status) << "the answer is read before the check";
  }
}

TEST_F(HttpClientTest, AllowedStatusIsCheckedAfterRedirects) {
  server.Answer("GET", "/a", TScriptedAnswer::Redirect(302, "/b"));
  server.Answer("GET", "/b", TScriptedAnswer::Text("file"));
  client.AllowRedirects = true;
  // 302 is not in the list, yet the call succeeds, because only the status of the final answer is
  // compared.
  client.AllowedStatusCodes = {200};
  client.Get(Url("/a"), body);
  EXPECT_EQ(body.str(), "file");
}

TEST_F(HttpClientTest, BodyArrivesInPiecesWithProgress) {
  struct Case {
    TBodyMode mode;
    int64_t announced;
  };
  const std::string payload(20000, 'p');
  // Only the mode with a Content-Length tells the size in advance. For the other two the handler
  // is given -1 as the length.
  for (const Case& c : {Case{TBodyMode::ContentLength, 20000}, Case{TBodyMode::Chunked, -1},
                        Case{TBodyMode::CloseDelimited, -1}}) {
    SCOPED_TRACE(static_cast<int>(c.mode));
    TScriptedAnswer answer = TScriptedAnswer::Text(payload);
    answer.Mode = c.mode;
    // The 20000 bytes leave in 13 pieces of 1500 and one of 500. TCP may join them, so the checks
    // below rely on the running total and not on the number of reports.
    answer.PieceSize = 1500;
    server.Answer("GET", "/file", answer);
    std::vector<std::pair<int64_t, int64_t>> reports;
    client.OnDataReceived = [&](int64_t received, int64_t length) {
      reports.emplace_back(received, length);
    };
    std::ostringstream out;
    client.Get(Url("/file"), out);
    EXPECT_EQ(out.str(), payload);
    ASSERT_FALSE(reports.empty());
    int64_t previous = 0;
    for (const auto& [received, length] : reports) {
      // received is a running total, so it must grow with each report, and by no more than one
      // receive buffer.
      EXPECT_GT(received, previous);
      EXPECT_LE(received - previous, static_cast<int64_t>(kReceiveBufferBytes));
      EXPECT_EQ(length, c.announced);
      previous = received;
    }
    EXPECT_EQ(previous, 20000);
  }
}

TEST_F(HttpClientTest, ErrorInAProgressHandlerEndsTheTransfer) {
  server.Answer("GET", "/file", TScriptedAnswer::Text(std::string(10000, 'x')));
  // The exception starts inside a callback of the running transfer and must still come out of Get
  // with its own type and text, not as a general transfer error.
  client.OnDataReceived = [](int64_t, int64_t) { throw std::runtime_error("receiver gave up"); };
  EXPECT_THROW(
      {
        try {
          client.Get(Url("/file"), body);
        } catch (const std::runtime_error& error) {
          // The text is checked here and the exception passed on, so that the surrounding
          // EXPECT_THROW can check its type.
          EXPECT_STREQ(error.what(), "receiver gave up");
          throw;
        }
      },
      std::runtime_error);
}

TEST_F(HttpClientTest, TargetThatCannotBeWrittenIsAnError) {
  server.Answer("GET", "/file", TScriptedAnswer::Text("data"));
  // The stream is broken before the transfer starts, so each write to it fails although the server
  // answers properly.
  body.setstate(std::ios::badbit);
  EXPECT_THROW(client.Get(Url("/file"), body), THttpError);
}

// Runs a GET on another thread; the future holds the error text ("" when it succeeded).
std::future<std::string> GetInBackground(THttpClient& client, const std::string& url) {
  // The client is captured by reference and must outlive the returned future, while the URL is
  // copied. A future from std::async waits in its destructor until the thread is done. Errors
  // other than THttpError are kept in the future and thrown by get().
  return std::async(std::launch::async, [&client, url] {
    std::ostringstream out;
    try {
      client.Get(url, out);
      return std::string();
    } catch (const THttpError& error) {
      return std::string(error.what());
    }
  });
}

TEST_F(HttpClientTest, TerminateEndsATransferStalledOnAServerThatSendsNothing) {
  struct Case {
    const char* name;
    bool beforeAnswer;
  };
  for (const Case& c :
       {Case{"before the answer", true}, Case{"in the middle of the body", false}}) {
    SCOPED_TRACE(c.name);
    // A new client for each round, because termination is permanent. It is declared ahead of the
    // future, so it still exists while the future waits for its thread.
    THttpClient stalled;
    TScriptedAnswer answer = TScriptedAnswer::Text(std::string(10000, 's'));
    if (c.beforeAnswer) {
      answer.StallBeforeAnswer = true;
    } else {
      answer.StallAfterBodyBytes = 100;
    }
    server.Answer("GET", "/stall", answer);
    std::future<std::string> result = GetInBackground(stalled, Url("/stall"));
    // Makes sure the transfer is really hanging at the wanted point; otherwise Terminate could
    // come before the request was even sent.
    ASSERT_TRUE(server.WaitForStalled(1, kGenerous));
    stalled.Terminate();
    ASSERT_EQ(result.wait_for(kGenerous), std::future_status::ready);
    EXPECT_NE(result.get().find("aborted"), std::string::npos);
    EXPECT_TRUE(stalled.Terminated());

    size_t before = server.RequestCount();
    std::ostringstream out;
    EXPECT_THROW(stalled.Get(Url("/other"), out), THttpError);
    EXPECT_EQ(server.RequestCount(), before) << "a terminated client sends nothing more";
    // Lets the server's held answer go before the next round sets up its own stall.
    server.ReleaseStalls();
  }
}

// Lets the silent name server's look-ups go when the test ends, however it ends.
struct TReleaseSilentResolver {
  // Released changes under the mutex, so a look-up cannot miss the signal between testing the flag
  // and going to sleep. The flag is not set back, so later look-ups of the silent host return at
  // once.
  ~TReleaseSilentResolver() {
    TSilentResolver& resolver = SilentResolver();
    std::lock_guard<std::mutex> lock(resolver.Mutex);
    resolver.Released = true;
    resolver.Changed.notify_all();
  }
};

TEST_F(HttpClientTest, TerminateEndsATransferAtOnceWhileTheHostNameIsLookedUp) {
  THttpClient resolving;
  std::future<std::string> result = GetInBackground(resolving, "http://silent-dns.test/page");
  TReleaseSilentResolver release; // destroyed before the future, whose end waits for the transfer
  {
    TSilentResolver& resolver = SilentResolver();
    std::unique_lock<std::mutex> lock(resolver.Mutex);
    // Waits for the look-up to be hanging, so that Terminate meets the client in just that phase.
    // The braces give the mutex back before the client is terminated.
    ASSERT_TRUE(resolver.Changed.wait_for(lock, kGenerous, [&] { return resolver.Waiting > 0; }));
  }
  resolving.Terminate();
  // The look-up still hangs: the transfer ends without waiting for it.
  ASSERT_EQ(result.wait_for(kGenerous), std::future_status::ready);
  EXPECT_NE(result.get().find("aborted"), std::string::npos);
}

TEST_F(HttpClientTest, TerminateEndsATransferAtOnceInTheTlsHandshake) {
  // A server that takes the connection and never says anything: the handshake waits for its
  // first answer.
  const int listener = socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(listener, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // The port in the zeroed address is 0, so the system picks a free one. getsockname below reads
  // it back for the URL.
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  // The system completes TCP connections to a listening socket by itself, so the client gets as
  // far as the handshake without any server code.
  ASSERT_EQ(listen(listener, 4), 0);
  socklen_t length = sizeof address;
  getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
  const std::string url =
      "https://" + std::string(kTestHost) + ":" + std::to_string(ntohs(address.sin_port)) + "/page";
  THttpClient handshaking;
  std::future<std::string> result = GetInBackground(handshaking, url);
  // The client is in the handshake once its first message (the ClientHello) has arrived.
  const int accepted = accept(listener, nullptr, nullptr);
  ASSERT_GE(accepted, 0);
  pollfd hello{accepted, POLLIN, 0};
  // Readable means that the client's first bytes are there. They are left unread, as nothing will
  // answer them.
  ASSERT_EQ(poll(&hello, 1, 5000), 1);
  handshaking.Terminate();
  EXPECT_EQ(result.wait_for(kGenerous), std::future_status::ready);
  EXPECT_NE(result.get().find("aborted"), std::string::npos);
  // Closed only after the result has been read; closing earlier could end the transfer as a
  // dropped connection instead of an aborted one.
  close(accepted);
  close(listener);
}

TEST_F(HttpClientTest, TimeOutEndsAnExchangeWithAServerThatSendsNothing) {
  // A silent server, one that stops in the middle of the body, and one whose redirect leads to a
  // silent answer: the limit covers the whole exchange.
  TScriptedAnswer silent = TScriptedAnswer::Text("never");
  silent.StallBeforeAnswer = true;
  TScriptedAnswer halfBody = TScriptedAnswer::Text(std::string(10000, 'h'));
  halfBody.StallAfterBodyBytes = 100;
  server.Answer("GET", "/silent", silent);
  server.Answer("GET", "/half", halfBody);
  // The redirect itself is answered promptly, so the time-out has to strike during the second
  // request of the same call.
  server.Answer("GET", "/hop", TScriptedAnswer::Redirect(302, "/silent"));
  for (const char* path : {"/silent", "/half", "/hop"}) {
    SCOPED_TRACE(path);
    THttpClient limited;
    limited.AllowRedirects = true;
    limited.TimeoutMs = 300;
    std::ostringstream out;
    const auto start = std::chrono::steady_clock::now();
    try {
      limited.Get(Url(path), out);
      ADD_FAILURE() << "no time-out";
    } catch (const THttpError& error) {
      EXPECT_NE(std::string(error.what()).find("timed out"), std::string::npos) << error.what();
    }
    // Only a loose bound is checked, 5 seconds against a limit of 300 ms, so that a slow machine
    // does not fail the test.
    EXPECT_LT(std::chrono::steady_clock::now() - start, kGenerous);
    server.ReleaseStalls();
  }
  // A prompt answer is not affected by the limit.
  server.Answer("GET", "/quick", TScriptedAnswer::Text("quick"));
  THttpClient limited;
  limited.TimeoutMs = 5000;
  std::ostringstream out;
  limited.Get(Url("/quick"), out);
  EXPECT_EQ(out.str(), "quick");
}

TEST_F(HttpClientTest, ConnectionDroppedInTheMiddleOfTheBodyIsAnError) {
  // A close is noticed here because the announced length is not reached or the last chunk is
  // missing. The close-delimited mode is left out: there, closing the connection is the normal end
  // of the body.
  for (TBodyMode mode : {TBodyMode::ContentLength, TBodyMode::Chunked}) {
    SCOPED_TRACE(static_cast<int>(mode));
    TScriptedAnswer answer = TScriptedAnswer::Text(std::string(10000, 'd'));
    answer.Mode = mode;
    answer.DropAfterBodyBytes = 3000;
    server.Answer("GET", "/drop", answer);
    std::ostringstream out;
    EXPECT_THROW(client.Get(Url("/drop"), out), THttpError);
    // What arrived before the break has already been written to the target, so a caller must not
    // take its content as complete after an error.
    EXPECT_EQ(out.str().size(), 3000u);
  }
}

// Binds to port 0 to get a free number from the system, reads it and closes the socket. Nothing
// listens on that port, so a connection attempt is refused at once instead of hanging.
uint16_t PortWithoutListener() {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  close(fd);
  return ntohs(address.sin_port);
}

TEST_F(HttpClientTest, RefusedConnectionGivesAReadableMessage) {
  uint16_t port = PortWithoutListener();
  try {
    client.Get("http://127.0.0.1:" + std::to_string(port) + "/", body);
    FAIL() << "no error";
  } catch (const THttpError& error) {
    std::string message = error.what();
    // Both host and port must be named, so that the user can tell which server could not be
    // reached.
    EXPECT_NE(message.find("127.0.0.1"), std::string::npos) << message;
    EXPECT_NE(message.find(std::to_string(port)), std::string::npos) << message;
  }
}

TEST_F(HttpClientTest, UnusableUrlsAreErrors) {
  for (const char* url : {"ftp://wrp.test/file", "file:///etc/passwd", "http://", ""}) {
    SCOPED_TRACE(url);
    EXPECT_THROW(client.Get(url, body), THttpError);
  }
  // The limit to web addresses applies to redirect targets too, not only to the URL given by the
  // caller.
  server.Answer("GET", "/", TScriptedAnswer::Redirect(302, "file:///etc/passwd"));
  client.AllowRedirects = true;
  EXPECT_THROW(client.Get(Url("/"), body), THttpError);
}

// What came over TLS never goes on in the clear: the redirect is refused before anything is sent,
// token or not. The token also stays with the scheme it was given for.
TEST_F(HttpClientTest, RedirectFromHttpsToHttpIsRefused) {
  // A second server that speaks TLS, next to the fixture's plain one, so that redirects can cross
  // between the schemes in both directions.
  TTestServer tls(test::SharedServerIdentity());
  tls.Answer("*", "/start", TScriptedAnswer::Redirect(302, Url("/plain")));
  tls.Answer("GET", "/upgrade", TScriptedAnswer::Redirect(302, tls.Url("/final", kTestHost)));
  tls.Answer("GET", "/final", TScriptedAnswer::Text("secure"));
  server.Answer("GET", "/plain", TScriptedAnswer::Text("in the clear"));
  server.Answer("GET", "/up", TScriptedAnswer::Redirect(302, tls.Url("/final", kTestHost)));
  client.AllowRedirects = true;
  for (bool withToken : {true, false}) {
    if (withToken) {
      client.SetRequestHeader("Bearer", "secret-token");
    } else {
      client.RemoveRequestHeader("Bearer");
    }
    try {
      client.Get(tls.Url("/start", kTestHost), body);
      ADD_FAILURE() << "followed a redirect from https to http";
    } catch (const THttpError& e) {
      EXPECT_EQ(std::string(e.what()), "Redirect from https to http refused: " + Url("/plain"));
    }
  }
  // Neither round, with the token or without it, may have sent anything to the plain server.
  EXPECT_EQ(server.RequestCount(), 0u);
  // https to https goes on.
  client.Get(tls.Url("/upgrade", kTestHost), body);
  // body was also the target of the two refused calls, so this exact match shows that they wrote
  // nothing into it.
  EXPECT_EQ(body.str(), "secure");

  // http to https on the same host is followed, but the token given for http stays behind.
  body.str("");
  // The last round of the loop removed the token, so it is set again for the step from http to
  // https.
  client.SetRequestHeader("Bearer", "secret-token");
  client.Get(Url("/up"), body);
  EXPECT_EQ(body.str(), "secure");
  std::vector<TRecordedRequest> requests = tls.Requests();
  ASSERT_FALSE(requests.empty());
  EXPECT_EQ(requests.back().HeaderCount("Bearer"), 0);
}

TEST_F(HttpClientTest, BodyLimitHoldsForEveryWayABodyIsSent) {
  const std::string piece(64 * 1024, 'x');
  auto endless = [&](TBodyMode mode) {
    TScriptedAnswer answer = TScriptedAnswer::Text(piece);
    answer.Mode = mode;
    // The 64 KiB piece is repeated without end, so the transfer can only stop because the client
    // breaks it off.
    answer.RepeatBody = TScriptedAnswer::kNever;
    return answer;
  };
  TScriptedAnswer announced = TScriptedAnswer::Text(piece);
  // Far beyond the largest 64-bit number, about 9.2 * 10^18, so the limit must hold even when the
  // announced length cannot be represented.
  announced.Headers.push_back({"Content-Length", "99999999999999999999999"});
  announced.RepeatBody = TScriptedAnswer::kNever;
  TScriptedAnswer fits = TScriptedAnswer::Text(piece);
  fits.RepeatBody = 16; // exactly 1 MiB
  server.Answer("GET", "/chunked", endless(TBodyMode::Chunked));
  server.Answer("GET", "/close", endless(TBodyMode::CloseDelimited));
  server.Answer("GET", "/announced", announced);
  server.Answer("GET", "/fits", fits);
  // The redirect has a short body of its own. Were it counted together with the 1 MiB of /fits,
  // the sum would pass the limit, so success shows that only the final answer counts.
  server.Answer("GET", "/redirect", TScriptedAnswer::Redirect(302, "/fits"));
  client.MaxBodyBytes = 1 << 20;
  client.AllowRedirects = true;
  for (const char* path : {"/chunked", "/close", "/announced"}) {
    std::ostringstream out;
    THttpClient limited;
    limited.MaxBodyBytes = 1 << 20;
    try {
      limited.Get(Url(path), out);
      ADD_FAILURE() << path << " was read whole";
    } catch (const THttpBodyTooLarge& e) {
      EXPECT_EQ(std::string(e.what()), "The answer is larger than 1048576 bytes") << path;
    }
    // Part of the answer may already be in the target when the error comes, but never more than
    // the limit.
    EXPECT_LE(out.str().size(), size_t{1} << 20) << path;
  }
  client.Get(Url("/redirect"), body);
  // 16 * 65536 is 1048576, exactly MaxBodyBytes: a body that just reaches the limit is accepted,
  // and only a larger one is an error.
  EXPECT_EQ(body.str().size(), size_t{1} << 20);
}

} // namespace
} // namespace orvani
