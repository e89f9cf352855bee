/*
 * Copies page records in two ways: Assign takes over the loaded page, RequestCopy only what is
 * needed to send the request again.
 */
#include "protocol/pagedata.h"

namespace orvani {

void TPageData::Assign(const TPageData& other) {
  if (&other == this) {
    return;
  }
  PictureObject = other.PictureObject;
  FormSettings = other.FormSettings;
  MapPath = other.MapPath;
  Url = other.Url;
  ImageFile = other.ImageFile;
  DrawHandle = other.DrawHandle;
  Width = other.Width;
  Height = other.Height;
  Title = other.Title;
}

// ImageFile is left out, so releasing the copy through ReleaseFailedRequest does not delete this
// record's picture file.
std::unique_ptr<TPageData> TPageData::RequestCopy() const {
  auto copy = std::make_unique<TPageData>();
  copy->FormSettings = FormSettings;
  copy->Screen = Screen;
  copy->X1 = X1;
  copy->Y1 = Y1;
  copy->X2 = X2;
  copy->Y2 = Y2;
  copy->IsPosRequest = IsPosRequest;
  copy->MapPath = MapPath;
  return copy;
}

} // namespace orvani
