/*
 * Turns message ids, file keys and user ids into file paths under Caches, writes pictures there
 * and reads them back as images for message rows. Paths in the fixed folders come from folderFile,
 * which checks the name and by default makes the folder; the empty path of a refused name then
 * passes through the write and read helpers as a no-op. Row lookups ask a memory cache first, then
 * files, and the video and bubble methods compose a new picture last. The placeholder, loaded on
 * construction, is both the fallback and the pattern by which files without a real picture are
 * recognised.
 */
#include "OvraClientKit/Chat/Tool/NoxMediaManager.h"

#include <QPainter>
#include <filesystem>
#include <optional>
#include <system_error>
#include <vector>

#include "OvraClientKit/Category/ImageExtension.h"
#include "OvraClientKit/Chat/Model/KoxMessageFrame.h"
#include "OvraClientKit/Chat/Model/KoxMessageModel.h"
#include "OvraClientKit/Chat/Tool/NoxFileTool.h"
#include "OvraClientKit/Chat/Tool/NoxMediaPaths.h"
#include "OvraClientKit/Chat/Tool/kitUtils.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/media/image/ImageEncoder.h"

namespace ovra {
namespace {

namespace fs = std::filesystem;
using platform::Image;
using platform::media::AnimatedImage;
using platform::media::ImageEncoder;

// The size test comes first because the subtraction would wrap around for a text shorter than the
// suffix. Case counts: "a.jpg" ends with ".jpg", "a.JPG" does not.
bool endsWith(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

std::string join(std::string_view a, std::string_view b, std::string_view c = {}) {
  std::string out(a);
  out.append(b).append(c);
  return out;
}

// An empty path is how a refused name arrives here. A failed write is only logged, and the save
// methods still return their path, so that path does not prove that the file exists.
void writeBytes(const std::string& path, std::string_view bytes) {
  if (path.empty()) return;
  if (!platform::writeFileAtomically(path, bytes)) KIT_DEBUG("picture write failed");
}

void writeJpeg(const std::string& path, const Image& image) {
  if (path.empty() || image.isNull()) return;
  auto bytes = ImageEncoder::jpeg(image, 1.0);
  if (bytes) writeBytes(path, *bytes);
}

// Bubble-shaped pictures keep their transparent corners only as PNG.
void writePng(const std::string& path, const Image& image) {
  if (path.empty() || image.isNull()) return;
  auto bytes = ImageEncoder::png(image);
  if (bytes) writeBytes(path, *bytes);
}

// The picture stored at path, decoded whole; none when it is missing, empty or no picture.
std::optional<AnimatedImage> decodedFile(const std::string& path) {
  if (path.empty()) return std::nullopt;
  auto bytes = platform::readFile(path);
  if (!bytes || bytes->empty()) return std::nullopt;
  auto decoded = AnimatedImage::fromData(std::move(*bytes));
  if (!decoded) return std::nullopt;
  return std::move(*decoded);
}

Image readStill(const std::string& path) {
  const auto decoded = decodedFile(path);
  return decoded ? decoded->firstFrame() : Image();
}

// The folder of path and the message id as a sibling file name ("" when the id is unsafe).
std::string siblingNamedById(std::string_view path, std::string_view msgId) {
  if (msgId.empty() || !platform::safePathComponent(msgId)) return {};
  return (fs::path(path).parent_path() / std::string(msgId)).string();
}

}  // namespace

// The instance is made on the first call, which also loads the placeholder, and is never deleted,
// so its destructor cannot run at process exit while other code still uses it.
NoxMediaManager& NoxMediaManager::sharedManager() {
  static NoxMediaManager* manager = new NoxMediaManager();  // NOLINT: lives for the process
  return *manager;
}

NoxMediaManager::NoxMediaManager() { loadPlaceholder(); }

void NoxMediaManager::loadPlaceholder() { placeholder_ = kitUtils::kitImage("loadImage.png"); }

// The named-image cache is emptied before the placeholder is loaded again; in the other order the
// reload could be answered with the image of the old resources.
void NoxMediaManager::resetForTesting() {
  clearCaches();
  Image::clearNamedCache();
  loadPlaceholder();
}

void NoxMediaManager::clearCaches() {
  videoImageCache_.removeAllObjects();
  imageChacheMe_.removeAllObjects();
  imageChacheYou_.removeAllObjects();
  photoCache_.removeAllObjects();
}

// The photo and bubble caches are keyed by the whole file name, the video cache by the stem plus
// ".jpg": "/v/clip.mp4" drops "clip.mp4" from the first three and "clip.jpg" from the last. The
// keys must keep matching those of the row lookups. Files on disk stay.
void NoxMediaManager::clearReuseImageMessage(std::string_view mediaPath) {
  const std::string name = NoxMediaPaths::lastPathComponentOfUrl(mediaPath);
  photoCache_.removeObjectForKey(name);
  imageChacheMe_.removeObjectForKey(name);
  imageChacheYou_.removeObjectForKey(name);
  videoImageCache_.removeObjectForKey(NoxMediaPaths::stemOfUrl(mediaPath) + ".jpg");
}

void NoxMediaManager::clearReuseImageMessage(const KoxMessageModel& model) {
  clearReuseImageMessage(model.mediaPath);
}

// QImage copies that share their data report the same cacheKey, so this is a cheap identity test,
// which a decoded file with equal pixels does not pass. Null images are excluded first because
// they would share one key.
bool NoxMediaManager::isEqualFailImage(const Image& image) const {
  return !placeholder_.isNull() && !image.isNull() &&
         image.pixels().cacheKey() == placeholder_.pixels().cacheKey();
}

bool NoxMediaManager::looksLikePlaceholder(const Image& image) const {
  if (placeholder_.isNull() || image.isNull()) return false;
  const QImage& a = image.pixels();
  const QImage& b = placeholder_.pixels();
  if (a.size() != b.size()) return false;
  // QImage's comparison can call equal pictures different when their formats differ, so both are
  // brought to one format first.
  return a.convertToFormat(QImage::Format_ARGB32) == b.convertToFormat(QImage::Format_ARGB32);
}

// A file that merely holds the placeholder's pixels counts as no picture, so the lookup moves on
// to the next candidate and does not cache the placeholder as the message's picture.
AnimatedImage NoxMediaManager::decodeForRow(const std::string& path) const {
  auto decoded = decodedFile(path);
  if (!decoded || decoded->isNull() || looksLikePlaceholder(decoded->firstFrame())) return {};
  return std::move(*decoded);
}

// With a 36-character stem ID and the message id "m1", "/p/ID.jpg" gives "/p/ID_small.jpeg",
// "/p/ID.jpg" and "/p/m1". The shorter "/p/cat.jpg" gives only "/p/cat.jpg" and "/p/m1".
std::vector<std::string> NoxMediaManager::localPictureFiles(std::string_view path,
                                                            std::string_view msgId) {
  const bool gif = endsWith(path, ".gif");
  if (!gif && !endsWith(path, ".png") && !endsWith(path, ".jpg") && !endsWith(path, ".jpeg")) {
    return {};
  }
  std::vector<std::string> files;
  // A gif skips the small copy, because a JPEG holds a single still frame and would win over the
  // animation.
  if (!gif && fs::path(path).stem().string().size() >= kMessageIdLength) {
    files.push_back((fs::path(path).replace_extension()).string() + "_small.jpeg");
  }
  files.emplace_back(path);
  if (std::string sibling = siblingNamedById(path, msgId); !sibling.empty()) {
    files.push_back(std::move(sibling));
  }
  return files;
}

// The cache key is the file name alone, so equal names in different folders share one entry. A hit
// is returned before the ending is looked at.
AnimatedImage NoxMediaManager::imageWithLocalPath(std::string_view path, std::string_view msgId) {
  const std::string key = fs::path(path).filename().string();
  if (auto hit = photoCache_.objectForKey(key)) return *hit;
  const std::vector<std::string> files = localPictureFiles(path, msgId);
  if (files.empty()) return {};
  AnimatedImage picture;
  for (const std::string& file : files) {
    picture = decodeForRow(file);
    if (!picture.isNull()) break;
  }
  if (!picture.isNull()) {
    photoCache_.setObject(key, picture);
    return picture;
  }
  // The placeholder is returned but not cached, so a later call searches the files again and can
  // find a picture saved in the meantime.
  if (placeholder_.isNull()) {
    KIT_DEBUG("image === nil localPath = ", path);
    return {};
  }
  KIT_DEBUG("image != nil localPath = ", path);
  return AnimatedImage({placeholder_}, {0.0});
}

// The name is checked alone and again with its suffix, since a name refused by itself might pass
// once an ending follows it. Both checks come before the folder is made, so a refused name leaves
// no folder behind. "Chat/MyPic", "a1" and ".jpeg" give Caches/Chat/MyPic/a1.jpeg.
std::string NoxMediaManager::folderFile(std::string_view child, std::string_view name,
                                        std::string_view suffix, bool create) {
  if (name.empty() || !platform::safePathComponent(name)) return {};
  const std::string fileName = join(name, suffix);
  if (!platform::safePathComponent(fileName)) return {};
  if (!create) return (platform::Paths::caches() / std::string(child) / fileName).string();
  auto folder = NoxFileTool::createPathWithChildPath(child);
  if (!folder) return {};
  return (fs::path(*folder) / fileName).string();
}

std::string NoxMediaManager::getImagePath(std::string_view name, std::string_view picType) {
  if (picType == "gif") KIT_DEBUG("saveGIF ----- ", name, " -------");
  return folderFile("Chat/MyPic", name, join(".", picType));
}

std::string NoxMediaManager::saveImage(const Image& image, std::string_view msgId,
                                       std::string_view picType) {
  const std::string path = getImagePath(msgId, picType);
  writeJpeg(path, image);
  return path;
}

std::string NoxMediaManager::saveImageData(std::string_view data, std::string_view msgId,
                                           std::string_view picType) {
  const std::string path = getImagePath(msgId, picType);
  writeBytes(path, data);
  return path;
}

// The bytes are written unchanged, which keeps the frames that a still Image could not carry.
std::string NoxMediaManager::saveGifImage(std::string_view data, std::string_view msgId,
                                          std::string_view picType) {
  const std::string path = folderFile("Chat/MyPic", msgId, join(".", picType));
  writeBytes(path, data);
  return path;
}

std::string NoxMediaManager::sendImagePath(std::string_view name) {
  return folderFile("Chat/MyPic", name, "");
}

std::string NoxMediaManager::imagePathWithName(std::string_view name) {
  return folderFile("Chat/MyPic", name, "", /*create=*/false);
}

// "origin" follows the id without a separator: "a1" and "jpg" give a1origin.jpg, the name
// originImgPath builds for a message with the id "a1". Change both together, or files saved here
// are no longer found there.
std::string NoxMediaManager::saveOriginImage(const Image& image, std::string_view msgId,
                                             std::string_view picType) {
  const std::string path = folderFile("Chat/MyPic", msgId, join("origin.", picType));
  writeJpeg(path, image);
  return path;
}

std::string NoxMediaManager::receiveImagePathWithFileKey(std::string_view fileKey,
                                                         std::string_view originName,
                                                         std::string_view mimeType) {
  if (fileKey.empty()) return {};
  return folderFile("Chat/MyPic", fileKey, join(originName, ".", mimeType));
}

namespace {

// A frame without a model or message gives an empty id, which receiveImagePathWithFileKey turns
// into an empty path.
std::string frameMessageId(const KoxMessageFrame& frame) {
  const auto& model = frame.model();
  return model && model->message ? model->message->messageId : std::string();
}

}  // namespace

std::string NoxMediaManager::originImgPath(const KoxMessageFrame& frame) {
  return receiveImagePathWithFileKey(frameMessageId(frame), "origin", "jpg");
}

std::string NoxMediaManager::originGifImgPath(const KoxMessageFrame& frame) {
  return receiveImagePathWithFileKey(frameMessageId(frame), "origin", "gif");
}

std::string NoxMediaManager::smallGifImgPath(const KoxMessageFrame& frame) {
  return receiveImagePathWithFileKey(frameMessageId(frame), "", "gif");
}

std::string NoxMediaManager::smallImgPath(std::string_view key) {
  return receiveImagePathWithFileKey(key, "", "jpg");
}

std::string NoxMediaManager::smallGifPath(std::string_view key) {
  return receiveImagePathWithFileKey(key, "", "gif");
}

std::string NoxMediaManager::saveAvatarImage(std::string_view data, std::string_view userId) {
  const std::string path = folderFile("Chat/Avatar", userId, "");
  writeBytes(path, data);
  return path;
}

// Reads the file whole to learn whether it holds data, so a missing or zero-byte avatar gives "".
// Composing the path also creates Chat/Avatar.
std::string NoxMediaManager::avatarImagePath(std::string_view userId) {
  const std::string path = folderFile("Chat/Avatar", userId, "");
  if (path.empty()) return {};
  auto bytes = platform::readFile(path);
  return bytes && !bytes->empty() ? path : std::string();
}

namespace {

// User "42" has the key OvraKitMember.42999999 for the URL and OvraKitMember.42 for the name.
// Changing either form cuts off the values already stored.
std::string urlKey(std::string_view userId) {
  return join(NoxMediaManager::kMemberKeyPrefix, userId, "999999");
}
std::string nameKey(std::string_view userId) {
  return join(NoxMediaManager::kMemberKeyPrefix, userId);
}

}  // namespace

// Without a user id nothing is stored, while a missing URL is stored as "" and replaces an earlier
// one. The getter answers "" for an empty and for an absent entry alike.
void NoxMediaManager::savaHeadImgUrl(std::optional<std::string_view> url,
                                     std::optional<std::string_view> userId) {
  if (!userId) return;
  (void)platform::UserDefaults::standard().setString(urlKey(*userId), url.value_or(""));
}

void NoxMediaManager::savaHeadName(std::optional<std::string_view> name,
                                   std::optional<std::string_view> userId) {
  if (!userId) return;
  (void)platform::UserDefaults::standard().setString(nameKey(*userId), name.value_or(""));
}

std::string NoxMediaManager::getHeadImgUrlWithUserId(std::optional<std::string_view> userId) const {
  if (!userId) return {};
  return platform::UserDefaults::standard().string(urlKey(*userId)).value_or("");
}

std::string NoxMediaManager::getHeadNameWithUserId(std::optional<std::string_view> userId) const {
  if (!userId) return {};
  return platform::UserDefaults::standard().string(nameKey(*userId)).value_or("");
}

std::string NoxMediaManager::videoImagePath(std::string_view fileName) {
  return folderFile("Chat/VideoPic", fileName, "");
}

std::string NoxMediaManager::saveVideoImage(const Image& image, std::string_view fileName) {
  const std::string path = videoImagePath(fileName);
  writeJpeg(path, image);
  return path;
}

Image NoxMediaManager::videoImageWithFileName(std::string_view fileName) {
  return readStill(videoImagePath(fileName));
}

// A null picture stays null, so callers can test the composed result once. Without the badge
// resource the picture comes back plain.
Image NoxMediaManager::withPlayBadge(const Image& picture) const {
  if (picture.isNull()) return {};
  const Image badge = kitUtils::kitImage("video_play_btn_bg");
  return badge.isNull() ? picture : kit::imageext::addImage2(badge, picture);
}

Image NoxMediaManager::videoConverPhotoWithVideoPath(std::string_view path, QSizeF size,
                                                     bool isSender) {
  if (path.empty()) return {};
  const std::string stem = NoxMediaPaths::stemOfUrl(path);
  const std::string key = stem + ".jpg";
  if (!platform::safePathComponent(key)) return {};
  if (auto hit = videoImageCache_.objectForKey(key)) return *hit;
  const Image thumbnail = videoImageWithFileName(key);
  if (!thumbnail.isNull()) {
    Image badged = withPlayBadge(thumbnail);
    videoImageCache_.setObject(key, badged);
    return badged;
  }
  // The video is sought beside path under the ending .mp4, whatever ending path has: "/v/clip.jpg"
  // also leads to "/v/clip.mp4".
  const std::string video = (fs::path(path).parent_path() / (stem + ".mp4")).string();
  const Image frame = kit::imageext::videoFramerateWithPath(video);
  if (frame.isNull()) return {};
  Image composed = withPlayBadge(kit::imageext::makeArrowImageWithSize(size, frame, isSender));
  if (composed.isNull()) return {};
  videoImageCache_.setObject(key, composed);
  writePng(videoImagePath(key), composed);
  return composed;
}

// Here path names a still picture. Cache and key form are shared with
// videoConverPhotoWithVideoPath, so the picture cached first for a stem answers both methods until
// it is dropped. Nothing is written to disk.
Image NoxMediaManager::imageConverPhotoWithVideoPath(std::string_view path, QSizeF size,
                                                     bool isSender) {
  if (path.empty()) return {};
  const std::string key = NoxMediaPaths::stemOfUrl(path) + ".jpg";
  if (!platform::safePathComponent(key)) return {};
  if (auto hit = videoImageCache_.objectForKey(key)) return *hit;
  const Image picture = readStill(std::string(path));
  if (picture.isNull()) return {};
  Image composed = withPlayBadge(kit::imageext::makeArrowImageWithSize(size, picture, isSender));
  if (!composed.isNull()) videoImageCache_.setObject(key, composed);
  return composed;
}

std::string NoxMediaManager::arrowMeImagePathWithOriginImagePath(std::string_view path) {
  return folderFile("Chat/ArrowMe", fs::path(path).filename().string(), "");
}

void NoxMediaManager::saveArrowMeImage(const Image& image, std::string_view mediaPath) {
  writePng(arrowMeImagePathWithOriginImagePath(mediaPath), image);
}

// Tries the memory cache, then the stored PNG, then builds from image. An earlier bubble therefore
// comes back even when image is null, and size and isSender count only when a new one is built.
Image NoxMediaManager::arrowMeImage(const Image& image, QSizeF size, std::string_view mediaPath,
                                    bool isSender) {
  const std::string copyPath = arrowMeImagePathWithOriginImagePath(mediaPath);
  if (copyPath.empty()) return placeholder_;
  const std::string key = fs::path(copyPath).filename().string();
  if (auto hit = imageChacheMe_.objectForKey(key)) return *hit;
  if (Image stored = readStill(copyPath); !stored.isNull()) return stored;
  // The placeholder is neither shaped nor stored; otherwise later calls would find its bubble
  // under this file name and hide the real picture.
  if (image.isNull() || looksLikePlaceholder(image)) return placeholder_;
  Image bubble = kit::imageext::makeArrowImageWithSize(size, image, isSender);
  // When shaping fails, the plain picture is cached and stored in the bubble's place.
  if (bubble.isNull()) bubble = image;
  imageChacheMe_.setObject(key, bubble);
  writePng(copyPath, bubble);
  return bubble;
}

// mainFolder is used as given; childFolder is checked one component at a time. "a/b" adds "a",
// then "b"; a trailing slash ends the loop, and an empty childFolder yields mainFolder itself.
// Nothing is created until every part has passed.
std::string NoxMediaManager::createFolderPahtWithMainFolder(std::string_view mainFolder,
                                                            std::string_view childFolder) {
  fs::path folder(mainFolder);
  std::string_view rest = childFolder;
  while (!rest.empty()) {
    const std::size_t slash = rest.find('/');
    auto part = platform::safePathComponent(rest.substr(0, slash));
    if (!part) return {};
    folder /= *part;
    rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
  }
  if (!platform::ensureDirectory(folder)) return {};
  return folder.string();
}

// The result is dropped, so a caller notices a folder that could not be made only when using it.
void NoxMediaManager::fileManagerWithPath(std::string_view path) {
  if (!path.empty()) (void)platform::ensureDirectory(fs::path(path));
}

std::string NoxMediaManager::delieveImagePath(std::string_view name) {
  return folderFile("Deliver", name, ".png");
}

std::string NoxMediaManager::deliverFilePath(std::string_view name, std::string_view type) {
  return folderFile("Deliver", name, join(".", type));
}

}  // namespace ovra
