// TNetworkThread::ImageFromMem: the decoding step of the fetch thread. It reads the HTML answer,
// downloads the page picture into a temporary file and loads it.
#include <cstdio>
#include <fstream>

#include "platform/os/drawers.h"
#include "platform/pictures/picture.h"
#include "protocol/fetchstatus.h"
#include "protocol/getfile.h"
#include "protocol/networkthread.h"
#include "protocol/requesturls.h"
#include "protocol/wrphtml.h"

namespace orvani {

namespace {

std::string LoaderErrorText(int number) {
  if (number < 2000) {
    return "Datatype loading Error";
  }
  std::string text = PictureErrorText(number);
  if (text.empty()) {
    return "Datatype loading Error: " + std::to_string(number);
  }
  return "Datatype loading Error: " + text + " (" + std::to_string(number) + ")";
}

} // namespace

void ReleaseFailedRequest(TPageData& rec) {
  rec.DrawHandle.reset();
  rec.PictureObject.reset();
  if (!rec.ImageFile.empty()) {
    // A file that was never made, or is gone already, changes nothing.
    std::remove(ResolvePath(rec.ImageFile).c_str());
    rec.ImageFile.clear();
  }
  for (std::string* text : {&rec.MapPath, &rec.Url, &rec.Title}) {
    text->clear();
    text->shrink_to_fit();
  }
  rec.Width = 0;
  rec.Height = 0;
}

bool TNetworkThread::ImageFromMem(const std::string& answer) {
  TPageData& rec = *PageData;
  TWrpAnswer doc = ReadWrpAnswer(answer);
  if (!doc.Error.empty()) {
    ErrorText = doc.Error;
    return false;
  }
  rec.MapPath.clear();
  rec.Title = doc.Title;
  std::string picturePath = doc.PicturePath;
  rec.MapPath = doc.MapPath;
  WRPVersionText = doc.WRPVersionText;
  ServerVersionText = doc.ServerVersionText;
  DownloadLink = doc.DownloadLink;
  DownloadMime = doc.DownloadMime;
  rec.Url = doc.Url;
  if (Stopped) {
    return false;
  }
  if (picturePath.empty()) {
    ErrorText = "No Image found";
    return false;
  }
  std::string pictureUrl;
  try {
    pictureUrl = PictureUrl(baseUrl_, picturePath);
  } catch (const TForeignPathError& e) {
    ErrorText = e.what();
    return false;
  }

  rec.ImageFile = CreateFreeTempFile("Img", 5, ".tmp");
  SetStatus(50, "Download Image");
  THttpClient& client = Client();
  SetWrpHeaders(client, token_);
  const std::string localFile = ResolvePath(rec.ImageFile);
  {
    // The file is made before the transfer, whatever the answer's status.
    std::ofstream file(localFile, std::ios::binary | std::ios::in | std::ios::out); // made above
    if (!file.is_open()) {
      ErrorText = "Error downloading Image";
      return false;
    }
    // No picture the loaders accept is larger; a larger one is cut off before it fills "T:".
    client.MaxBodyBytes = static_cast<int64_t>(TPictureObject::kMaxFileBytes);
    try {
      client.Get(pictureUrl, file);
    } catch (const THttpBodyTooLarge& e) {
      ErrorText = "The page picture is larger than " + std::to_string(e.Limit() >> 20) +
                  " MiB, the largest picture that can be shown: not loaded";
      return false;
    }
    file.close();
    if (client.ResponseStatusCode() != 200) {
      ErrorText = "Error get Image " + client.ResponseStatusText() + "(" +
                  std::to_string(client.ResponseStatusCode()) + ")";
      return false;
    }
    if (Stopped) {
      return false;
    }
    // A picture that could not be written whole counts as not downloaded.
    if (file.fail() || !PathExists(localFile)) {
      ErrorText = "Error downloading Image";
      return false;
    }
  }

  SetStatus(67, "Load Image");
  rec.PictureObject = TPictureObject::LoadFromFile(localFile);
  const int loadError = PictureLastError();
  if (Stopped) {
    return false;
  }
  if (!rec.PictureObject) {
    ErrorText = LoaderErrorText(loadError);
    return false;
  }
  // The picture is decoded straight into the pixels it is drawn from: no separate layout step.
  SetStatus(82, "Load Image");
  if (Stopped) {
    return false;
  }
  SetStatus(87, "Load Image");
  rec.Width = rec.PictureObject->Width();
  rec.Height = rec.PictureObject->Height();
  if (Stopped) {
    return false;
  }
  SetStatus(95, "Load Image");
  rec.DrawHandle = TDrawHandle(rec.PictureObject, &rec.PictureObject->Pixels());
  return !Stopped;
}

} // namespace orvani
