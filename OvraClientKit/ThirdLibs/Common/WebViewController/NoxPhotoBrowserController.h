// The full-screen viewer of an image message's full-size picture: shows a loading animation,
// then the picture from a local file or from the web (fetched to a file up to the media limit
// and, once its first frame decodes, stored under the name the chat screen and the rows look
// for, <id>origin.jpg, or <id>origin.gif for an animation, so the next opening finds it),
// decoded at the size the screen shows at the largest zoom; an animation plays, a frame decoded
// at a time. A fetch or a picture that fails shows the kit's failed picture instead, and stores
// nothing, so the next opening fetches again; a stored copy that no longer decodes is removed
// and, when the picture's web address is known, fetched again at once. Pinch zoom, a 2x
// double-tap toggle, a tap closes, a long press offers saving to the photo album (the stored file
// as it is: a GIF stays a GIF). Presented modally by the conversation screen, which holds it while
// shown.
//
//   auto viewer = NoxPhotoBrowserController::make(platform::Image(), msgId, pathOrUrl);
//   chat->presentViewController(viewer, true);
#pragma once

#include <memory>
#include <string>

#include "platform/media/image/AnimatedImage.h"
#include "platform/media/image/ImageLoadingService.h"
#include "platform/net/Http.h"
#include "platform/ui/ScrollViewDelegate.h"
#include "platform/ui/ViewController.h"

namespace ovra::platform {
class GestureRecognizer;
class ImageView;
class ScrollView;
class TapGestureRecognizer;
namespace media {
class PhotoLibrary;
}
}  // namespace ovra::platform

namespace ovra {

class NoxPhotoBrowserController : public platform::ViewController,
                                  public platform::ScrollViewDelegate {
 public:
  static constexpr auto kSaveToastDuration = std::chrono::milliseconds(2000);

  // Builds the viewer and starts loading originImageUrl: a local path, or a web address when
  // it begins with "http". image is accepted for the caller's convenience and not shown.
  // webUrl, when given, is the picture's address, fetched should the stored copy
  // originImageUrl names not decode.
  static std::shared_ptr<NoxPhotoBrowserController> make(const platform::Image& image,
                                                         std::string msgId,
                                                         std::string originImageUrl,
                                                         std::string webUrl = {});
  NoxPhotoBrowserController();
  ~NoxPhotoBrowserController() override;

  void initWithImage(const platform::Image& image, std::string msgId, std::string originImageUrl);

  int scale() const { return scale_; }
  const platform::media::AnimatedImage& image() const { return image_; }
  // Shows a non-empty image, fitted to the width and centred vertically.
  void setImage(const platform::media::AnimatedImage& image);
  platform::ImageView* imageView();
  platform::ScrollView* scrollView();
  const std::string& msgId() const { return msgId_; }
  const std::string& originImageUrl() const { return originImageUrl_; }
  // True once the picture could not be fetched or shown: the failed picture is on show.
  bool showsFailure() const { return failed_; }

  void viewTap();
  void gestureTapAction(platform::GestureRecognizer& gesture);
  void gestureTwiceAction(platform::GestureRecognizer& gesture);
  void gestureLongAction(platform::GestureRecognizer& gesture);
  // Answers of the save sheet: index 0 saves.
  void actionSheetClickedButtonAtIndex(int index);
  void imageDidFinishSavingWithError(bool failed);
  void loadingOrgImage();

  platform::View* viewForZoomingInScrollView(platform::ScrollView& scrollView) override;
  void scrollViewDidZoom(platform::ScrollView& scrollView) override;
  void scrollViewDidEndZooming(platform::ScrollView& scrollView, platform::View* view,
                               double scale) override;

  // The album saves go to (tests); nullptr restores the shared album.
  static void setPhotoLibraryForTesting(platform::media::PhotoLibrary* library);

 protected:
  void viewDidLoad() override;

 private:
  void setupUI();
  void showLoadingAnimation();
  void loadLocalImage();
  void startDownload(const std::string& url);
  void downloadFinished(const platform::media::MediaExpected<platform::media::AnimatedImage>& r);
  // The fetched file took the name the readers look for at path ("" when it was no picture or
  // could not be stored).
  void downloadStored(const std::string& path);
  // Decodes the file at path as stored, off the main queue, and shows it.
  void showFile(const std::string& path);
  // The file at path did not give a picture.
  void fileFailed(const std::string& path);
  // The kit's failed picture in place of the loading animation.
  void showFailure();
  void saveBytes(std::string bytes);
  void centreImage();
  void close();

  int scale_ = 2;
  platform::media::AnimatedImage image_;
  platform::ImageView* imageView_ = nullptr;
  platform::ScrollView* scrollView_ = nullptr;
  platform::TapGestureRecognizer* twiceTap_ = nullptr;
  std::string msgId_;
  std::string originImageUrl_;
  std::string webUrl_;
  // A stored copy is given up and fetched again once per opening at most.
  bool refetched_ = false;
  bool failed_ = false;
  // The service the download was asked of, so it is cancelled there.
  platform::media::ImageLoadingService* loader_ = nullptr;
  platform::media::ImageLoadingService::Ticket download_ = 0;
  // The fetch of a picture stored under the message id, cancelled where it was asked.
  platform::HttpClient* fetchClient_ = nullptr;
  platform::HttpRequestId fetch_ = 0;
  // The file the picture on show came from; what a save puts in the album.
  std::string shownFile_;
  bool saving_ = false;
};

}  // namespace ovra
