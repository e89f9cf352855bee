#include "render/pagepicture.h"

#include <optional>
#include <tuple>
#include <utility>

#include "render/downloadlist.h"
#include "render/jpegwriter.h"
#include "render/pictureencoder.h"
#include "render/pnglevel.h"
#include "render/pngwriter.h"
#include "render/quantiser.h"
#include "render/serverroutes.h"

namespace orvani::render {

TPagePicture MakePagePicture(std::string capture, const TPageRequest& settings,
                             uint64_t linkSpeed) {
  TPagePicture made;
  TStoredPicture& picture = made.Picture;
  picture.Name = OpaqueName() + "." + PictureExtension(settings.Kind);
  picture.MimeType = PictureMimeType(settings.Kind);
  made.Decoded = std::chrono::steady_clock::now();
  if (settings.Kind == TPictureKind::Jpeg) {
    // Chromium's own JPEG at the server's quality is the picture.
    std::tie(made.Width, made.Height) = JpegSize(capture);
    picture.Bytes = std::move(capture);
    return made;
  }
  if (settings.Kind == TPictureKind::Png) {
    // Chromium's own PNG is already the picture: passing it on costs nothing. Only for a slow
    // link does writing it again smaller pay off (render/pnglevel.h).
    std::tie(made.Width, made.Height) = PngSize(capture);
    const std::optional<TPngSettings> smaller =
        PngSettingsForLink(linkSpeed, made.Width, made.Height, capture.size());
    if (!smaller) {
      picture.Bytes = std::move(capture);
      return made;
    }
    const TRgbPicture rgb = DecodeScreenshot(capture);
    made.Decoded = std::chrono::steady_clock::now();
    picture.Bytes = WritePng(rgb, *smaller);
    return made;
  }
  const TPixelBuffer pixels = DecodeScreenshotPixels(capture);
  made.Decoded = std::chrono::steady_clock::now();
  made.Width = pixels.Width;
  made.Height = pixels.Height;
  picture.Bytes = EncodePalettePicture({pixels.Width, pixels.Height, pixels.Pixels.data()},
                                       settings.Kind, settings.Colors);
  return made;
}

} // namespace orvani::render
