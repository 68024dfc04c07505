/*
 * Saves photos and videos to the device's photo library, deletes saved videos and asks for access.
 * Both saves pick their album through albumName(), pass the work to the shared PhotoLibrary, then
 * log the reply and hand it to the completion. Photos are encoded as JPEG first, while videos go
 * by path. The saves don't ask for authorisation themselves; that is a separate call.
 */
#include "OvraClientKit/Chat/Tool/FekPhotoLibraryManager/KoxFekPhotoLibraryManager.h"

#include <QUrl>
#include <memory>

#include "OvraClientKit/Chat/Tool/kitUtils.h"
#include "platform/foundation/ResourceBundle.h"
#include "platform/media/device/MediaAuthorization.h"
#include "platform/media/image/ImageEncoder.h"
#include "platform/media/library/PhotoLibrary.h"
#include "platform/ui/Image.h"

namespace ovra {

namespace media = platform::media;

namespace {

std::filesystem::path localPath(const std::string& videoUrl) {
  const QUrl url(QString::fromStdString(videoUrl));
  if (url.isLocalFile()) return url.toLocalFile().toStdString();
  return videoUrl;
}

}  // namespace

std::string KoxFekPhotoLibraryManager::albumName(
    const std::optional<std::string>& assetCollectionName) {
  // Only a missing name falls back; a given one is used as it stands.
  if (assetCollectionName) return *assetCollectionName;
  const std::string display = platform::ResourceBundle::main().infoString("CFBundleDisplayName");
  return display.empty() ? kDefaultAlbumName : display;
}

void KoxFekPhotoLibraryManager::requestALAssetsLibraryAuthorizationWithCompletion(
    std::function<void(bool granted)> completion) {
  auto& auth = media::MediaAuthorization::shared();
  // A caller must not wait for completion, as it isn't called on this path. Other statuses, an
  // earlier refusal included, go on to request().
  if (auth.status(media::MediaType::PhotoLibrary) == media::AuthorizationStatus::Authorized) return;
  auth.request(media::MediaType::PhotoLibrary, [completion](bool granted) {
    kitUtils::customLogWithFunction(__func__, __LINE__,
                                    granted ? "用户允许访问相册！" : "用户拒绝访问相册！");
    if (completion) completion(granted);
  });
}

void KoxFekPhotoLibraryManager::savePhotoWithImage(
    const platform::Image& image, const std::optional<std::string>& assetCollectionName,
    PhotoCompletion completion) {
  auto bytes = media::ImageEncoder::jpeg(image, 1.0);
  // An encoding failure is reported at once, before the library is involved.
  if (!bytes.ok()) {
    kitUtils::customLogWithFunction(__func__, __LINE__, "error1" + bytes.error().message);
    if (completion) completion(nullptr, bytes.error());
    return;
  }
  media::PhotoLibrary::shared().saveImage(
      std::move(*bytes), albumName(assetCollectionName),
      [image, completion](media::MediaExpected<media::PhotoAsset> saved) {
        if (!saved.ok()) {
          kitUtils::customLogWithFunction(__func__, __LINE__, "保存照片失败!");
          if (completion) completion(nullptr, saved.error());
          return;
        }
        kitUtils::customLogWithFunction(__func__, __LINE__, "保存照片成功!");
        // The pointer leads to the callback's copy, so a receiver that wants to keep the picture
        // has to copy it during the call.
        if (completion) completion(&image, std::nullopt);
      });
}

void KoxFekPhotoLibraryManager::saveVideoWithVideoUrl(
    const std::string& videoUrl, const std::optional<std::string>& assetCollectionName,
    VideoCompletion completion) {
  media::PhotoLibrary::shared().saveVideo(
      localPath(videoUrl), albumName(assetCollectionName),
      [videoUrl, completion](media::MediaExpected<media::PhotoAsset> saved) {
        if (!saved.ok()) {
          kitUtils::customLogWithFunction(__func__, __LINE__, "保存视频失败!");
          if (completion) completion({}, saved.error(), {});
          return;
        }
        kitUtils::customLogWithFunction(__func__, __LINE__, "保存视频成功!");
        // The identifier is what removeVideoWithLocalIdentifier() needs to delete this video
        // later.
        if (completion) completion(videoUrl, std::nullopt, saved->localIdentifier);
      });
}

void KoxFekPhotoLibraryManager::removeVideoWithLocalIdentifier(const std::string& localIdentifier,
                                                               std::function<void(bool)> done) {
  media::PhotoLibrary::shared().deleteAssets(
      {localIdentifier}, [done = std::move(done)](const media::MediaStatus& status) {
        if (!status.ok()) {
          kitUtils::customLogWithFunction("removeVideo", __LINE__,
                                          "相册视频未删除：" + status.error().message);
        }
        // done is empty by default, hence the test. A failed deletion is logged and arrives as
        // false.
        if (done) done(status.ok());
      });
}

}  // namespace ovra
