// TPageData: one page request to the rendering server, and also the page now shown (the main
// window's CurrentPage takes a finished request over with Assign).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/pictures/picture.h"
#include "protocol/formbody.h"

namespace orvani {

// The screen a picture is shown on. Pictures are decoded to 32-bit pixels here, so the loader
// needs no colour mapping; the reference only travels with the record for the window.
using TScreenRef = const void*;

// What the window draws: the pixels of the loaded picture. The handle keeps its picture alive.
using TDrawHandle = std::shared_ptr<const TPixelBuffer>;

class TPageData {
public:
  TPageData() = default;
  TPageData(const TPageData&) = delete;
  TPageData& operator=(const TPageData&) = delete;

  // Copies, in this order, PictureObject, the contents of FormSettings, MapPath, Url, ImageFile,
  // DrawHandle, Width, Height and Title. Screen, the four positions and IsPosRequest stay.
  void Assign(const TPageData& other);
  // A new record asking the same: FormSettings, Screen, the four positions, IsPosRequest and
  // MapPath.
  std::unique_ptr<TPageData> RequestCopy() const;

  TFormFields FormSettings; // fields of a form request (GetFormSettings plus an action field)
  TScreenRef Screen = nullptr;
  int32_t X1 = 0; // click request: press position and release position
  int32_t Y1 = 0;
  int32_t X2 = 0;
  int32_t Y2 = 0;
  // IsPosRequest: a click request (sent with the press and release positions above) rather than a
  // form request.
  bool IsPosRequest = false;
  // The loaded page picture. Shared so that the record and CurrentPage can hold the same one
  // between Assign and the release of the request record.
  std::shared_ptr<TPictureObject> PictureObject;
  std::string MapPath;   // server path of the click map, "/map/..."
  std::string Url;       // page URL as the server reports it, UTF-8
  std::string ImageFile; // the downloaded picture, a program path "T:Img00000.tmp"
  TDrawHandle DrawHandle;
  int32_t Width = 0;
  int32_t Height = 0;
  std::string Title; // page title without its "WRP " prefix, UTF-8
};

} // namespace orvani
