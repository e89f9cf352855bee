// TNetworkThread::ImageFromMem: the decoding step of the fetch thread. It reads the HTML answer,
// downloads the page picture into a temporary file and loads it.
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

bool TNetworkThread::ImageFromMem(const std::string& answer) {
  TPageData& rec = *PageData;
  TWrpAnswer doc = ReadWrpAnswer(answer);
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

  rec.ImageFile = FreeTempName("Img", 5, ".tmp");
  SetStatus(50, "Download Image");
  THttpClient& client = Client();
  SetWrpHeaders(client, token_);
  const std::string localFile = ResolvePath(rec.ImageFile);
  {
    // The file is made before the transfer, whatever the answer's status.
    std::ofstream file(localFile, std::ios::binary | std::ios::trunc);
    if (!file.is_open()) {
      ErrorText = "Error downloading Image";
      return false;
    }
    client.Get(PictureUrl(baseUrl_, picturePath), file);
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
