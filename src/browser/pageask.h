// TPageAsk: what one page request asks for, as the page cycle's owner (browser/pageloads.h) takes
// it: a form action for a page, or a click on the page shown.
#pragma once

#include <string>

#include "protocol/geometry.h"

namespace orvani {

// What a page request asks for: a form action for a page, or a click on the page shown.
struct TPageAsk {
  std::string Name; // the action field's name and value; empty name: plain navigation
  std::string Value;
  std::string Url;         // empty: the page shown
  bool UrlChecked = false; // Url has passed ValidUrl already
  bool IsClick = false;
  TPoint Press; // a click's press and release positions, picture pixels
  TPoint Release;

  // A page form request for url, with the action field name=value when name is not empty.
  static TPageAsk Form(std::string name, std::string value, std::string url);
  // A page form request for an address the caller has checked with ValidUrl.
  static TPageAsk CheckedAddress(std::string url);
  static TPageAsk Click(TPoint press, TPoint release);
};

} // namespace orvani
