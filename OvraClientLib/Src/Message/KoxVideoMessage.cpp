/*
 * Builds video contents and lists their fields for coding. The short initialiser measures the
 * thumbnail's pixels and the video's duration and byte size, then hands the results to the full
 * one, which stores what it is given. A thumbnail that cannot be read or decoded leaves width and
 * height at 0, and a path that is not a regular file leaves the size at 0; the content is made all
 * the same.
 */
#include "OvraClientLib/Src/Message/KoxVideoMessage.h"

#include <filesystem>
#include <system_error>
#include <utility>

#include "OvraClientLib/Common/Utils/KoxLibUtils.h"
#include "OvraClientLib/Src/Message/KoxImageMessage.h"
#include "platform/foundation/Paths.h"

namespace ovra {

namespace {

constexpr std::size_t kMaxThumbnailBytes = std::size_t{64} << 20;
constexpr std::string_view kFileScheme = "file://";

// Clamps to 0 through 2147483647 because the content's number fields are int: a file of 3000000000
// bytes is stored as 2147483647, a negative value as 0.
int toInt(std::int64_t value) {
  if (value > 0x7FFFFFFF) return 0x7FFFFFFF;
  return value < 0 ? 0 : static_cast<int>(value);
}

// The file path of a video argument: "file://" dropped; blank or shorter than the scheme: "".
std::string localVideoPath(std::string_view video) {
  if (KoxLibUtils::isBlankString(video) || video.size() < kFileScheme.size()) return {};
  if (video.substr(0, kFileScheme.size()) == kFileScheme) video.remove_prefix(kFileScheme.size());
  return std::string(video);
}

}  // namespace

std::shared_ptr<KoxVideoMessage> KoxVideoMessage::initMessageWithContent(std::string_view video,
                                                                         std::string_view thumbnail,
                                                                         std::string extra) {
  int width = 0;
  int height = 0;
  if (auto bytes = platform::readFile(std::string(thumbnail), kMaxThumbnailBytes)) {
    if (auto image = KoxImageMessage::imageFromData(std::move(*bytes))) {
      width = image->width;
      height = image->height;
    }
  }
  const std::string path = localVideoPath(video);
  const int duration = toInt(KoxLibUtils::durationWithVideo(path));
  std::error_code ec;
  int videoSize = 0;
  if (!path.empty() && platform::isRegularFile(path)) {
    // The error_code overload does not throw, so a file that vanishes after the check above leaves
    // videoSize at 0.
    const auto bytes = std::filesystem::file_size(path, ec);
    if (!ec) videoSize = toInt(static_cast<std::int64_t>(bytes));
  }
  return initMessageWithContent(std::string(video), std::string(thumbnail), duration, width, height,
                                videoSize, "", std::move(extra));
}

std::shared_ptr<KoxVideoMessage> KoxVideoMessage::initMessageWithContent(
    std::string video, std::string thumbnail, int duration, int width, int height, int videoSize,
    std::string content, std::string extra) {
  auto out = std::make_shared<KoxVideoMessage>();
  // Copied before the next line moves video away. For a remote URI localVideoURL stays empty.
  if (!isRemoteMediaUri(video)) out->localVideoURL = video;
  out->videoUrl = std::move(video);
  out->thumbnailImageURL = std::move(thumbnail);
  out->duration = duration;
  out->videoWidth = width;
  out->videoHeight = height;
  out->videoSize = videoSize;
  out->content = std::move(content);
  out->extra = std::move(extra);
  return out;
}

const platform::FieldTable<KoxVideoMessage>& KoxVideoMessage::fields() {
  using M = KoxVideoMessage;
  static const auto table = platform::FieldTable<M>(KoxMessageContent::fields())
                                .field("videoUrl", &M::videoUrl)
                                .field("localVideoURL", &M::localVideoURL)
                                .field("thumbnailImageURL", &M::thumbnailImageURL)
                                .field("duration", &M::duration)
                                .field("videoWidth", &M::videoWidth)
                                .field("videoHeight", &M::videoHeight)
                                .field("videoSize", &M::videoSize)
                                .field("content", &M::content)
                                .field("extra", &M::extra);
  return table;
}

}  // namespace ovra
