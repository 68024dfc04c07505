// The kit's store of message pictures: names and writes picture files under Caches
// ("Chat/MyPic", "Chat/Avatar", "Chat/VideoPic", "Chat/ArrowMe", "Deliver"), finds them again
// for a row, keeps decoded pictures in memory caches that draw from the kit's one budget of
// decoded pictures (NoxBudgetImageCache) and that a memory warning empties, composes
// the bubble-shaped row pictures of videos and remembers members' avatar URLs and names.
// One per process (sharedManager). Every name from outside input passes safePathComponent: a
// refused name gives "" and writes nothing. Files are written temp + rename.
//
//   auto& store = NoxMediaManager::sharedManager();
//   std::string path = store.saveImage(photo, msgId, "jpeg");
//   auto picture = store.imageWithLocalPath(path, msgId);   // placeholder when missing
#pragma once

#include <QSizeF>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "OvraClientKit/Chat/Tool/NoxBudgetImageCache.h"
#include "platform/media/image/AnimatedImage.h"
#include "platform/ui/Image.h"

namespace ovra {

class KoxMessageFrame;
class KoxMessageModel;

class NoxMediaManager {
 public:
  // Main queue only, like the budget they draw from.
  using ImageCache = NoxBudgetImageCache<platform::Image>;
  using PhotoCache = NoxBudgetImageCache<platform::media::AnimatedImage>;

  // Prefix of the member settings keys, so a user id never names another setting.
  static constexpr std::string_view kMemberKeyPrefix = "OvraKitMember.";
  // Length of the kit's message ids (upper-case UUIDs).
  static constexpr std::size_t kMessageIdLength = 36;

  static NoxMediaManager& sharedManager();
  // Empties the caches and reloads the placeholder (tests, after changing the resources).
  void resetForTesting();

  ImageCache& videoImageCache() { return videoImageCache_; }
  ImageCache& imageChacheMe() { return imageChacheMe_; }
  ImageCache& imageChacheYou() { return imageChacheYou_; }
  PhotoCache& photoCache() { return photoCache_; }
  const platform::Image& placeholderImage() const { return placeholder_; }

  void clearCaches();
  // Drops the picture of a row's mediaPath from the memory caches.
  void clearReuseImageMessage(std::string_view mediaPath);
  void clearReuseImageMessage(const KoxMessageModel& model);

  // The picture of a message row (see the store's lookup rules); the placeholder when
  // nothing decodes; a null image for an unknown extension.
  platform::media::AnimatedImage imageWithLocalPath(std::string_view path, std::string_view msgId);
  // The files that lookup reads, in its order: the small copy beside a message-id name, the
  // file itself, the file named by the message id; none for an ending no picture has.
  static std::vector<std::string> localPictureFiles(std::string_view path, std::string_view msgId);

  // --- Chat/MyPic --------------------------------------------------------------------------
  std::string saveImage(const platform::Image& image, std::string_view msgId,
                        std::string_view picType);
  std::string saveImageData(std::string_view data, std::string_view msgId,
                            std::string_view picType);
  std::string saveGifImage(std::string_view data, std::string_view msgId, std::string_view picType);
  std::string getImagePath(std::string_view name, std::string_view picType);
  std::string sendImagePath(std::string_view name);
  // Does not create the folder.
  std::string imagePathWithName(std::string_view name);
  std::string saveOriginImage(const platform::Image& image, std::string_view msgId,
                              std::string_view picType);
  std::string receiveImagePathWithFileKey(std::string_view fileKey, std::string_view originName,
                                          std::string_view mimeType);
  std::string originImgPath(const KoxMessageFrame& frame);
  std::string originGifImgPath(const KoxMessageFrame& frame);
  std::string smallGifImgPath(const KoxMessageFrame& frame);
  std::string smallImgPath(std::string_view key);
  std::string smallGifPath(std::string_view key);

  // --- Chat/Avatar and member settings ------------------------------------------------------
  std::string saveAvatarImage(std::string_view data, std::string_view userId);
  // The avatar file when it holds data, else "".
  std::string avatarImagePath(std::string_view userId);
  void savaHeadImgUrl(std::optional<std::string_view> url, std::optional<std::string_view> userId);
  void savaHeadName(std::optional<std::string_view> name, std::optional<std::string_view> userId);
  std::string getHeadImgUrlWithUserId(std::optional<std::string_view> userId) const;
  std::string getHeadNameWithUserId(std::optional<std::string_view> userId) const;

  // --- Chat/VideoPic, Chat/ArrowMe ---------------------------------------------------------
  std::string saveVideoImage(const platform::Image& image, std::string_view fileName);
  std::string videoImagePath(std::string_view fileName);
  platform::Image videoImageWithFileName(std::string_view fileName);
  platform::Image imageConverPhotoWithVideoPath(std::string_view path, QSizeF size, bool isSender);
  platform::Image videoConverPhotoWithVideoPath(std::string_view path, QSizeF size, bool isSender);
  platform::Image arrowMeImage(const platform::Image& image, QSizeF size,
                               std::string_view mediaPath, bool isSender);
  std::string arrowMeImagePathWithOriginImagePath(std::string_view path);
  void saveArrowMeImage(const platform::Image& image, std::string_view mediaPath);

  // --- Folders ------------------------------------------------------------------------------
  // Caches/<main>/<child>, created; "" when a part is refused or cannot be made.
  std::string createFolderPahtWithMainFolder(std::string_view mainFolder,
                                             std::string_view childFolder);
  void fileManagerWithPath(std::string_view path);
  std::string delieveImagePath(std::string_view name);
  std::string deliverFilePath(std::string_view name, std::string_view type);

  // True when image is the placeholder itself (same pixels object).
  bool isEqualFailImage(const platform::Image& image) const;
  // True when image shows the placeholder's pixels.
  bool looksLikePlaceholder(const platform::Image& image) const;

 private:
  NoxMediaManager();
  void loadPlaceholder();
  std::string folderFile(std::string_view child, std::string_view name, std::string_view suffix,
                         bool create = true);
  platform::media::AnimatedImage decodeForRow(const std::string& path) const;
  platform::Image withPlayBadge(const platform::Image& picture) const;

  ImageCache videoImageCache_{"VideoPic"};
  ImageCache imageChacheMe_{"ArrowMe"};
  ImageCache imageChacheYou_{"ArrowYou"};
  PhotoCache photoCache_{"MyPic"};
  platform::Image placeholder_;
};

}  // namespace ovra
