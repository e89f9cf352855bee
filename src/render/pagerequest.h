// The requests of a client as the server reads them: the page form (url, w, h, mh, z, t, c,
// lang and one action field), the four numbers of a click or drag, the point of a position
// lookup. Reading never throws; a request that cannot be served gives the one-line text the
// client shows as the error.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "protocol/formbody.h"
#include "render/pictureencoder.h"

namespace orvani::render {

// Caps of one request, so that no request can take the machine's memory.
struct TRequestLimits {
  int MaxWidth = 8192;
  int MaxHeight = 32768;
  size_t MaxTextBytes = 20000;
};

// The actions of the "Fn" field, and typed text ("k").
enum class TPageAction {
  None,
  Back,
  Forward,
  Reget,
  Reload,
  PageUp,
  PageDown,
  KeyUp,
  KeyDown,
  KeyRight,
  KeyLeft,
  Return,
  Backspace,
  Home,
  End,
  Text
};

struct TPageRequest {
  std::string Url;
  int Width = 1024;
  int Height = 768; // 0: the whole page
  int ViewHeight = 768;
  double Zoom = 1.0;
  TPictureKind Kind = TPictureKind::Png;
  int Colors = 256;
  std::string Languages;
  TPageAction Action = TPageAction::None;
  std::string Text; // for TPageAction::Text, UTF-8
};

template <typename T> struct TReadResult {
  std::optional<T> Value;
  std::string Error; // set when Value is empty
};

TReadResult<TPageRequest> ReadPageRequest(const TFormFields& fields, const TRequestLimits& limits);

// Only http and https pages are loaded: "" when url may be loaded, else the error text.
std::string CheckPageUrl(const std::string& url);

struct TClick {
  int X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
  bool IsClick() const { return X1 == X2 && Y1 == Y2; }
};
// "x1,y1,x2,y2" of a click request, each a whole number from 0 up to the limits.
TReadResult<TClick> ReadClickQuery(std::string_view query, const TRequestLimits& limits);

struct TPoint {
  int X = 0, Y = 0;
};
// "x,y" of a position lookup.
TReadResult<TPoint> ReadPointQuery(std::string_view query, const TRequestLimits& limits);

} // namespace orvani::render
