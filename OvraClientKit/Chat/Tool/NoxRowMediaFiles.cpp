/*
 * Turns a row's message id or the service's file key into the path of its media, and answers which
 * of the possible files is really on disk. Paths by id refuse a blank id before asking for a path,
 * while paths by key go through sentName, so a refused key gives an empty string in each of them.
 * The stored lookups build on these same paths, try their candidates in a fixed order and return
 * the first that exists.
 */
#include "OvraClientKit/Chat/Tool/NoxRowMediaFiles.h"

#include "OvraClientKit/Chat/Tool/NoxFileTool.h"
#include "OvraClientKit/Chat/Tool/NoxMediaManager.h"
#include "OvraClientKit/Chat/Tool/NoxMediaPaths.h"
#include "OvraClientKit/Chat/Tool/kitUtils.h"
#include "platform/foundation/Paths.h"

namespace ovra {
namespace {

bool isNamedId(std::string_view id) { return !kitUtils::isBlankString(std::string(id)); }

// Folds two misses into one empty result: no path could be built, or no regular file is at it. A
// directory of that name counts as missing.
std::string storedOrBlank(std::string path) {
  if (path.empty() || !platform::isRegularFile(path)) return {};
  return path;
}

// A file key without its extension ("pic01.jpg" is kept as pic01.jpg, not pic01.jpg.jpg).
std::string_view fileKeyStem(std::string_view key) {
  const auto dot = key.find_last_of('.');
  const auto slash = key.find_last_of('/');
  // A dot counts only after the last slash: "a.b/pic" stays whole, while "a/pic01.jpg" gives
  // "a/pic01".
  const bool extension =
      dot != std::string_view::npos && (slash == std::string_view::npos || dot > slash);
  return extension ? key.substr(0, dot) : key;
}

}  // namespace

std::string NoxRowMediaFiles::picture(std::string_view messageId) {
  if (!isNamedId(messageId)) return {};
  return NoxMediaManager::sharedManager().getImagePath(messageId, "jpg");
}

std::string NoxRowMediaFiles::animation(std::string_view messageId) {
  if (!isNamedId(messageId)) return {};
  return NoxMediaManager::sharedManager().getImagePath(messageId, "gif");
}

std::string NoxRowMediaFiles::voice(std::string_view messageId) {
  if (!isNamedId(messageId)) return {};
  return NoxFileTool::filePathWithName(messageId, "voice", "wav").value_or(std::string());
}

std::string NoxRowMediaFiles::sentName(std::string_view fileKey) {
  const std::string_view stem = fileKeyStem(fileKey);
  if (!isNamedId(stem) || !platform::safePathComponent(std::string(stem) + ".jpg")) return {};
  return std::string(stem);
}

std::string NoxRowMediaFiles::sentVoice(std::string_view fileKey) {
  const std::string name = sentName(fileKey);
  return name.empty() ? std::string() : NoxMediaPaths::receiveVoicePathWithFileKey(name);
}

std::string NoxRowMediaFiles::sentVideo(std::string_view fileKey) {
  const std::string name = sentName(fileKey);
  return name.empty() ? std::string() : NoxMediaPaths::receiveVideoPathWithFileKey(name);
}

std::string NoxRowMediaFiles::sentVideoStill(std::string_view fileKey) {
  const std::string name = sentName(fileKey);
  return name.empty() ? std::string()
                      : NoxMediaManager::sharedManager().videoImagePath(name + ".jpg");
}

std::string NoxRowMediaFiles::storedPicture(std::string_view messageId, std::string_view fileKey) {
  // The animation is tried before the still because a row can have both; the other order would
  // show a moving picture as its fixed first frame.
  if (std::string gif = storedOrBlank(animation(messageId)); !gif.empty()) return gif;
  if (std::string still = storedOrBlank(picture(messageId)); !still.empty()) return still;
  // Reached only when nothing is stored under the message id.
  const std::string sent = sentName(fileKey);
  if (sent.empty()) return {};
  return storedOrBlank(NoxMediaManager::sharedManager().smallImgPath(sent));
}

std::string NoxRowMediaFiles::storedVoice(std::string_view messageId, std::string_view fileKey) {
  if (std::string fetched = storedOrBlank(voice(messageId)); !fetched.empty()) return fetched;
  return storedOrBlank(sentVoice(fileKey));
}

}  // namespace ovra
