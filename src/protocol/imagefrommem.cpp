// TNetworkThread::ImageFromMem: the decoding step of the fetch thread. It reads the HTML answer,
// downloads the page picture into a temporary file (DownloadPicture) and loads it (LoadPicture).
#include <cstdio>
#include <fstream>

#include "platform/os/drawers.h"
#include "platform/os/guiqueue.h"
#include "platform/pictures/picture.h"
#include "protocol/fetchstatus.h"
#include "protocol/getfile.h"
#include "protocol/networkthread.h"
#include "protocol/picturearrival.h"
#include "protocol/picturefetch.h"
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
  TPageData& rec = *result_.Page;
  TWrpAnswer doc = ReadWrpAnswer(answer);
  if (!doc.Error.empty()) {
    result_.ErrorText = doc.Error;
    return false;
  }
  rec.Title = doc.Title;
  rec.MapPath = doc.MapPath;
  rec.Url = doc.Url;
  result_.WRPVersionText = doc.WRPVersionText;
  result_.ServerVersionText = doc.ServerVersionText;
  result_.DownloadLink = doc.DownloadLink;
  result_.DownloadMime = doc.DownloadMime;
  if (Stopped) {
    return false;
  }
  if (doc.PicturePath.empty()) {
    result_.ErrorText = "No Image found";
    return false;
  }
  return DownloadPicture(doc.PicturePath) && LoadPicture();
}

bool TNetworkThread::DownloadPicture(const std::string& picturePath) {
  TPageData& rec = *result_.Page;
  std::string& errorText = result_.ErrorText;
  std::string pictureUrl;
  try {
    pictureUrl = PictureUrl(baseUrl_, picturePath);
  } catch (const TForeignPathError& e) {
    errorText = e.what();
    return false;
  }

  rec.ImageFile = CreateFreeTempFile("Img", 5, ".tmp");
  SetStatus(50, "Download Image");
  THttpClient& client = Client();
  SetWrpHeaders(client, token_);
  pictureGet_->AddHeaders(client);
  pictureUrl_ = pictureUrl;
  const std::string localFile = ResolvePath(rec.ImageFile);
  if (inlinePicture_) {
    // The page answer brought it: no GET.
    std::ofstream file(localFile, std::ios::binary | std::ios::trunc);
    const std::string& bytes = pictureGet_->InlineBytes();
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    file.close();
    if (file.fail()) {
      errorText = "Error downloading Image";
      return false;
    }
    return !Stopped;
  }
  // The file is made before the transfer, whatever the answer's status.
  std::ofstream file(localFile, std::ios::binary | std::ios::in | std::ios::out); // made above
  if (!file.is_open()) {
    errorText = "Error downloading Image";
    return false;
  }
  // No picture the loaders accept is larger; a larger one is cut off before it fills "T:".
  client.MaxBodyBytes = static_cast<int64_t>(TPictureObject::kMaxFileBytes);
  // The gauge shows the picture's bytes received, and its rows are shown as they are decoded.
  TPictureArrival arrival(
      file, [this](int percent, const std::string& text) { SetStatus(percent, text); },
      result_.Request, [](const TArrivingRows& rows) { ShowArrivingRows(rows); });
  arrival.Hook(client);
  try {
    client.Get(pictureUrl, arrival.Stream());
  } catch (const THttpBodyTooLarge& e) {
    TPictureArrival::Unhook(client);
    errorText = "The page picture is larger than " + std::to_string(e.Limit() >> 20) +
                " MiB, the largest picture that can be shown: not loaded";
    return false;
  }
  TPictureArrival::Unhook(client);
  arrival.Finished(client, baseUrl_);
  streamed_ = arrival.Decoded();
  file.close();
  if (!pictureGet_->Answered(client)) {
    errorText = "Error get Image " + client.ResponseStatusText() + "(" +
                std::to_string(client.ResponseStatusCode()) + ")";
    return false;
  }
  if (Stopped) {
    return false;
  }
  // A picture that could not be written whole counts as not downloaded.
  if (file.fail() || !PathExists(localFile)) {
    errorText = "Error downloading Image";
    return false;
  }
  return true;
}

bool TNetworkThread::LoadPicture() {
  TPageData& rec = *result_.Page;
  SetStatus(67, "Load Image");
  if (arriving_ && !Stopped) {
    Synchronize([this] {
      if (!superseded_) {
        arriving_();
      }
    });
  }
  // A loader of its own (tests) decodes every picture, also one decoded as it arrived.
  std::shared_ptr<TPictureObject> streamed = loader_ ? nullptr : std::move(streamed_);
  streamed_.reset();
  TFetchedPicture fetched = pictureGet_->Load(Client(), pictureUrl_, ResolvePath(rec.ImageFile),
                                              std::move(streamed), loader_);
  pictureGet_.reset();
  if (!fetched.Error.empty()) {
    result_.ErrorText = fetched.Error;
    return false;
  }
  rec.PictureObject = std::move(fetched.Picture);
  result_.PictureChange = std::move(fetched.Change);
  const int loadError = fetched.LoadError;
  if (Stopped) {
    return false;
  }
  if (!rec.PictureObject) {
    result_.ErrorText = LoaderErrorText(loadError);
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
