/*
 * Turns form fields and query strings into checked request values. ReadPageRequest goes through
 * the fields once, hands each to a small reader that either stores a value in range or fills in
 * the error text, and settles the two heights at the end. Click and point queries share
 * ReadNumbers, which takes its bounds by position. CheckPageUrl stands apart: ReadPageRequest does
 * not call it, so a request that was read well may still hold an address that cannot be loaded.
 */
#include "render/pagerequest.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <map>

#include "protocol/textutil.h"
#include "protocol/wrpwire.h"

namespace orvani::render {

namespace {

// The map is built at the first call and shared after that. A name it does not hold becomes the
// "unknown function" error in ReadPageRequest.
const std::map<std::string, TPageAction>& FunctionNames() {
  static const std::map<std::string, TPageAction> kNames = {
      {wire::kBack, TPageAction::Back},
      {wire::kForward, TPageAction::Forward},
      {wire::kReGet, TPageAction::Reget},
      {wire::kReload, TPageAction::Reload},
      {wire::kPageUp, TPageAction::PageUp},
      {wire::kPageDown, TPageAction::PageDown},
      {wire::kCursorUp, TPageAction::KeyUp},
      {wire::kCursorDown, TPageAction::KeyDown},
      {wire::kCursorRight, TPageAction::KeyRight},
      {wire::kCursorLeft, TPageAction::KeyLeft},
      {wire::kReturn, TPageAction::Return},
      {wire::kBackspace, TPageAction::Backspace},
      {wire::kHome, TPageAction::Home},
      {wire::kEnd, TPageAction::End}};
  return kNames;
}

// A whole number from min to max, or an error naming the field.
bool ReadBounded(const std::string& name, const std::string& text, int min, int max, int& out,
                 std::string& error) {
  // The fallback min - 1 lies just outside the range, so text that is no whole number fails the
  // same check as a value that is too small. For "h" the minimum is 0 and the fallback -1.
  const int32_t value = WholeIntOr(text, min - 1);
  if (value < min || value > max) {
    error = "Bad request: " + name + " must be a whole number from " + std::to_string(min) +
            " to " + std::to_string(max) + ", not \"" + text.substr(0, 20) + "\"";
    return false;
  }
  out = value;
  return true;
}

bool ReadZoom(const std::string& text, double& out, std::string& error) {
  double value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The number must use up the whole text, so "1.5x" fails although 1.5 was read. The range test
  // is written as a negation so that "nan", for which every comparison is false, is refused too.
  if (ec != std::errc() || end != text.data() + text.size() || !(value >= 0.25 && value <= 5)) {
    error = "Bad request: z must be a zoom from 0.25 to 5, not \"" + text.substr(0, 20) + "\"";
    return false;
  }
  out = value;
  return true;
}

// Splits "a,b,..." into exactly count whole numbers from 0 to the bounds given per position.
bool ReadNumbers(std::string_view query, size_t count, const int* max, int* out) {
  size_t start = 0;
  for (size_t i = 0; i < count; ++i) {
    // The last number takes all that is left, so a surplus comma ends up inside its text instead
    // of being skipped. For "10,20" the first pass reads up to index 2 and the second from index 3
    // to the end.
    size_t end = i + 1 < count ? query.find(',', start) : query.size();
    if (end == std::string_view::npos) {
      return false;
    }
    const int32_t value = WholeIntOr(query.substr(start, end - start), -1);
    if (value < 0 || value > max[i]) {
      return false;
    }
    out[i] = value;
    start = end + 1;
  }
  return true;
}

} // namespace

std::string CheckPageUrl(const std::string& url) {
  std::string lower = url.substr(0, 10);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (lower.starts_with("http://") || lower.starts_with("https://")) {
    return "";
  }
  const size_t colon = url.find(':');
  const std::string scheme =
      colon == std::string::npos ? "" : url.substr(0, std::min<size_t>(colon, 20));
  if (scheme.empty()) {
    return "Only web addresses beginning with http:// or https:// can be shown";
  }
  return "Only http and https pages can be shown, not " + scheme + ": addresses";
}

TReadResult<TPageRequest> ReadPageRequest(const TFormFields& fields, const TRequestLimits& limits) {
  TPageRequest request;
  std::string error;
  bool haveUrl = false, haveHeight = false, haveViewHeight = false;
  // Fields count in the order they came: a repeated one replaces the earlier value, and of "Fn"
  // and "k" the later one decides the action. Unknown names are passed over, and the first bad
  // value ends the reading.
  for (const TFormField& field : fields) {
    const std::string& v = field.Value;
    bool ok = true;
    if (field.Name == wire::kUrlField) {
      request.Url = std::string(TrimBlanks(v));
      haveUrl = true;
    } else if (field.Name == wire::kWidthField) {
      ok = ReadBounded("w", v, 1, limits.MaxWidth, request.Width, error);
    } else if (field.Name == wire::kHeightField) {
      ok = ReadBounded("h", v, 0, limits.MaxHeight, request.Height, error);
      haveHeight = true;
    } else if (field.Name == wire::kViewHeightField) {
      ok = ReadBounded("mh", v, 1, limits.MaxHeight, request.ViewHeight, error);
      haveViewHeight = true;
    } else if (field.Name == wire::kZoomField) {
      ok = ReadZoom(v, request.Zoom, error);
    } else if (field.Name == wire::kFormatField) {
      auto kind = PictureKindOf(v);
      if (!kind) {
        error = "Bad request: unknown picture format t=\"" + v.substr(0, 20) +
                "\" (png, gif, jpg or iff)";
        ok = false;
      } else {
        request.Kind = *kind;
      }
    } else if (field.Name == wire::kColorsField) {
      ok = ReadBounded("c", v, 2, 16777216, request.Colors, error);
    } else if (field.Name == wire::kLanguagesField) {
      request.Languages.clear();
      // Only visible ASCII characters among the first 200 bytes are kept, so blanks and line
      // breaks cannot get into the language list: "de, en" becomes "de,en".
      for (char c : v.substr(0, 200)) {
        if (c > 32 && c < 127) {
          request.Languages.push_back(c);
        }
      }
    } else if (field.Name == wire::kActionField) {
      auto it = FunctionNames().find(v);
      if (it == FunctionNames().end()) {
        error = "Bad request: unknown function Fn=\"" + v.substr(0, 20) + "\"";
        ok = false;
      } else {
        request.Action = it->second;
      }
    } else if (field.Name == wire::kTextField) {
      if (v.size() > limits.MaxTextBytes) {
        error = "The text is too long: at most " + std::to_string(limits.MaxTextBytes) +
                " bytes can be typed at once";
        ok = false;
      }
      request.Action = TPageAction::Text;
      request.Text = v;
    }
    if (!ok) {
      return {std::nullopt, error};
    }
  }
  if (!haveUrl || request.Url.empty()) {
    return {std::nullopt, "Bad request: no url given"};
  }
  // A height that came alone also sets the other one: mh=600 gives a Height of 600. With h=0
  // alone, the whole page, there is no height to copy, so ViewHeight keeps its default.
  if (!haveHeight && haveViewHeight) {
    request.Height = request.ViewHeight;
  } else if (haveHeight && !haveViewHeight && request.Height > 0) {
    request.ViewHeight = request.Height;
  }
  return {request, ""};
}

TReadResult<TClick> ReadClickQuery(std::string_view query, const TRequestLimits& limits) {
  // The bounds follow the order x1, y1, x2, y2 and are inclusive: with a MaxWidth of 8192 an x of
  // 8192 passes and 8193 fails.
  const int max[4] = {limits.MaxWidth, limits.MaxHeight, limits.MaxWidth, limits.MaxHeight};
  int v[4];
  if (!ReadNumbers(query, 4, max, v)) {
    return {std::nullopt, "Bad request: a click needs four numbers x1,y1,x2,y2 inside the page"};
  }
  return {TClick{v[0], v[1], v[2], v[3]}, ""};
}

TReadResult<TPoint> ReadPointQuery(std::string_view query, const TRequestLimits& limits) {
  const int max[2] = {limits.MaxWidth, limits.MaxHeight};
  int v[2];
  if (!ReadNumbers(query, 2, max, v)) {
    return {std::nullopt, "Bad request: a position needs two numbers x,y inside the page"};
  }
  return {TPoint{v[0], v[1]}, ""};
}

} // namespace orvani::render
