// The full-screen screen that plays a video message: from the media store's copy (message id
// + ".mp4") when there is one, else a web video downloaded into the store (to a file as it
// arrives, as every media file is fetched: KoxMediaFetch), else the local path given. Only a
// download that gives a video the player can open is stored; closing the screen cancels one
// still coming. Playback and its controls are a KoxAVPlayerView; a button offers to save the
// video to the photo album. A video that cannot be fetched or played leaves no black player
// or endless loading behind: the screen says so in its middle. The conversation screen
// presents it modally.
//
//   auto viewer = NoxVideoBrowserController::make(playButtonRect, messageId, videoPath);
//   chatScreen->presentViewController(viewer, true);
#pragma once

#include <QRectF>
#include <memory>
#include <string>

#include "OvraClientKit/Chat/Tool/AVPlayerView/KoxAVPlayerViewDelegate.h"
#include "OvraClientKit/Chat/Tool/operationVideoPlay/NoxAVPlayerDelegate.h"
#include "platform/media/MediaError.h"
#include "platform/net/Http.h"
#include "platform/ui/Image.h"
#include "platform/ui/ViewController.h"

namespace ovra::platform {
class Button;
class ImageView;
class Label;
}  // namespace ovra::platform

namespace ovra {

class KoxAVPlayerView;
class NoxAVPlayer;

class NoxVideoBrowserController : public platform::ViewController,
                                  public KoxAVPlayerViewDelegate,
                                  public NoxAVPlayerDelegate {
 public:
  static constexpr platform::Duration kToastDuration = std::chrono::seconds(2);
  static constexpr const char* kCannotPlayText = "视频无法播放";
  static constexpr const char* kDownloadFailedText = "视频下载失败";

  // rect: where the tapped row's play button is (not used by the screen). Builds the screen
  // and starts playback or the download at once.
  static std::shared_ptr<NoxVideoBrowserController> make(const QRectF& rect,
                                                         const std::string& messageId,
                                                         const std::string& videoPath);
  NoxVideoBrowserController();
  ~NoxVideoBrowserController() override;

  void closePlayerViewAction() override;
  bool implementsVideoPlayerWithBackTouch() const override { return true; }
  void videoPlayerWithBackTouch(KoxAVPlayerView& view) override;
  void videoPlayerDidFailWithError(KoxAVPlayerView& view,
                                   const KoxVideoPlayerError& error) override;
  void tapAction();
  void playerClickPlay();
  void downloadAction();
  // The save sheet's answer: 0 saves, anything else does nothing.
  void actionSheetClickedButtonAtIndex(int index);
  void savedPhotoImage(const platform::media::MediaError* error);
  void setImage(const platform::Image& image);

  const platform::Image& image() const { return image_; }
  // Empty while a download runs.
  const std::string& curVideoPath() const { return curVideoPath_; }
  NoxAVPlayer* curPlayer() const { return curPlayer_.get(); }
  KoxAVPlayerView* playerView() const { return playerView_; }
  bool isDownloading() const { return downloading_; }
  platform::ImageView* imageView();
  platform::Button* startPlayerBtn();
  platform::Button* downloadBtn();
  platform::Button* backButton();
  // The error shown in the middle of the screen; nullptr while there is none.
  platform::Label* errorLabel() const { return errorLabel_; }

 private:
  void build(const std::string& messageId, const std::string& videoPath);
  void startDownload(const std::string& messageId, const std::string& url);
  void downloadFailed(const std::string& why);
  // path: the stored copy, or "" when what came was no video.
  void downloadStored(const std::string& path);
  // Cancels a download still coming; its part file goes with it.
  void stopDownload();
  void showPlayer();
  void showToast(const QString& text);
  // Ends the loading animation and the player and says text instead.
  void showError(const QString& text);

  platform::Image image_;
  platform::ImageView* imageView_ = nullptr;
  std::string curVideoPath_;
  std::unique_ptr<NoxAVPlayer> curPlayer_;
  platform::Button* startPlayerBtn_ = nullptr;
  platform::Button* downloadBtn_ = nullptr;
  platform::Button* backButton_ = nullptr;
  KoxAVPlayerView* playerView_ = nullptr;
  platform::Label* errorLabel_ = nullptr;
  bool downloading_ = false;
  platform::HttpClient* fetchClient_ = nullptr;
  platform::HttpRequestId fetch_ = 0;
};

}  // namespace ovra
