// The rendering server's routes and the shape of its answers: which request path is which
// request form, the names inside the paths, the text and error answers, and the marks of a
// request that a web page's scripts sent rather than a client.
#pragma once

#include <cstddef>
#include <string>
#include <utility>

#include "render/httpservice.h"

namespace orvani::render {

enum class TRoute { Page, Click, Position, Clipboard, Picture, Download, StartPage, Version, None };

// The route of a request path ("/" is the page form; a GET of it is the version text).
TRoute RouteOf(const std::string& path);

// "/map/<name>.map" with prefix "/map/" and suffix ".map" -> "<name>"; "" when the path is of
// another shape.
std::string NameBetween(const std::string& path, const std::string& prefix,
                        const std::string& suffix);

// The largest page form the server reads: the typed text may be 20,000 bytes, each up to three
// once encoded, beside the short fields.
constexpr size_t kMaxFormBytes = 128 * 1024;

// A plain text answer.
THttpResponse Text(const std::string& body, int status = 200);
// An error as the client shows it: an answer of its own form, with status 200.
THttpResponse Error(const std::string& text);

// Width and height of a PNG from its header; 0 and 0 when it is none.
std::pair<int, int> PngSize(const std::string& png);

// "127.0.0.1:8080", "[::1]:8080", "localhost" -> whether a Host header names this machine's
// loopback.
bool IsLoopbackHost(std::string host);

// Why a request looks sent by a web page's scripts rather than by a client or a person at this
// server's own form: another origin, another site, or (on a server without tokens) a Host that
// is not loopback, the mark of a name rebound to this machine. "" when it may pass.
std::string WebPageRefusal(const THttpRequest& req, bool tokenless);

// Whether a given token is the token, compared in a time that does not tell how much of a guess
// was right.
bool SameToken(const std::string& given, const std::string& token);

} // namespace orvani::render
