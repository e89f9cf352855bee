/*
 * Copies a request's result into another record; picture and draw handle are shared, not
 * duplicated, so the pixels exist once.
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

} // namespace orvani
