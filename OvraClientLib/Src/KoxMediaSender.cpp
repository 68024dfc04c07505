#include "OvraClientLib/Src/KoxMediaSender.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <string_view>
#include <utility>

#include "OvraClientLib/Common/NetWork/Request/KoxSignedParams.h"
#include "OvraClientLib/Common/NetWork/Request/KoxUploadFileInfoRequest.h"
#include "OvraClientLib/Common/Utils/KoxLibUtils.h"
#include "OvraClientLib/Src/KoxClient.h"
#include "OvraClientLib/Src/Message/KoxFileMessage.h"
#include "OvraClientLib/Src/Message/KoxLbsMessage.h"
#include "OvraClientLib/Src/Message/KoxOutgoingMessage.h"
#include "OvraClientLib/Src/Message/KoxVideoMessage.h"
#include "OvraClientLib/Src/Message/KoxVoiceMessage.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/WorkerPool.h"
#include "platform/net/Http.h"

namespace ovra {

using platform::Json;

KoxMediaSender::KoxMediaSender(KoxClient& client)
    : client_(client), uploadQueue_(platform::makeSerialQueue("OssFileUploadQueue")) {}

KoxMediaSender::~KoxMediaSender() = default;

bool KoxMediaSender::waitForUploads(platform::Duration timeout) {
  return uploadQueue_->waitIdle(timeout);
}

namespace {

constexpr double kThumbnailShortSide = 198;
// No media file larger than this is read, whatever the service's limit says.
constexpr std::size_t kMaxMediaFileBytes = std::size_t{256} << 20;

// An encoded picture with the pixel size its description carries.
struct MediaPicture {
  std::string bytes;
  double width = 0;
  double height = 0;
};

// What a media send commits and publishes; lives in the commit closure only.
struct MediaPlan {
  std::string kind;
  std::string bytes;
  std::optional<MediaPicture> thumbnail;
  double width = 0;  // the full picture (image) or the video's pixel size
  double height = 0;
  std::string localPath;
  std::string extra;
  int duration = 0;
};

// What the worker reads for one send, taken from its content on the main queue.
struct MediaSource {
  MediaPlan plan;            // kind, local path, extra, duration and video size filled in
  std::string filePath;      // the file whose bytes are committed; "" for none
  std::string fallbackPath;  // read instead when filePath is no regular file (video)
  std::shared_ptr<const KoxImageMessage::ImageData> picture;  // an image's own picture
  std::string stillPath;                                      // a video's still
  std::string videoPath;                                      // a video's file, for a frame
};

// The worker's answer: the plan and its file-commit entries, or why there is nothing to send.
struct MediaGathered {
  enum class Outcome { kReady, kTooLarge, kUnreadable };
  Outcome outcome = Outcome::kReady;
  MediaPlan plan;
  Json entries = Json::array();
};

// The ids and folders of one send's files, made on the main queue.
struct MediaNames {
  std::string uuid;
  std::string thumbnailId;
  std::string fileId;
  std::string folder;
  std::string day;
};

std::string localFile(std::string_view path) {
  if (path.rfind("file://", 0) == 0) path.remove_prefix(7);
  return std::string(path);
}

// The file's bytes; EFBIG when it is larger than maxBytes.
platform::Expected<std::string> readMediaFile(const std::string& path, std::size_t maxBytes) {
  return platform::readFile(localFile(path), maxBytes);
}

// The file's bytes when it is there and readable; nothing otherwise (an optional picture).
std::string readOptionalFile(const std::string& path) {
  if (path.empty()) return {};
  auto bytes = readMediaFile(path, kMaxMediaFileBytes);
  return bytes ? std::move(*bytes) : std::string();
}

std::string withoutDashes(std::string text) {
  std::erase(text, '-');
  return text;
}

Json fileDescription(const std::string& fileId, const std::string& fileKey,
                     const MediaPicture& picture) {
  const std::string type = KoxLibUtils::typeForImageData(picture.bytes);
  return {{"size", std::to_string(picture.bytes.size())},
          {"name", fileId + "." + type},
          {"fileKey", fileKey},
          {"type", type},
          {"fileId", fileId},
          {"width", picture.width},
          {"height", picture.height}};
}

std::string storageFolder(const std::string& kind) {
  if (kind == "image") return "img";
  if (kind == "video" || kind == "voice") return "audio";
  return "file";
}

std::string kindLabel(const std::string& kind) {
  if (kind == "image") return "[图片]";
  if (kind == "voice") return "[语音]";
  if (kind == "video") return "[视频]";
  return "";
}

// The content object of a committed media send.
Json mediaContent(const MediaPlan& plan, const std::string& thumbnailId, const std::string& fileId,
                  const Json& firstEntry) {
  Json content = Json::object();
  if (plan.kind == "image" || plan.kind == "video") {
    if (plan.thumbnail) {
      content["thumbnailImage"] = fileDescription(thumbnailId, "thumbnailImage", *plan.thumbnail);
    }
  }
  if (plan.kind == "image" && !plan.bytes.empty()) {
    content["originImage"] =
        fileDescription(fileId, "originImage", MediaPicture{plan.bytes, plan.width, plan.height});
  }
  if (plan.kind == "video" && !plan.bytes.empty()) {
    content["video"] = {{"size", std::to_string(plan.bytes.size())},
                        {"name", fileId + ".mp4"},
                        {"fileKey", "video"},
                        {"type", "mp4"},
                        {"fileId", fileId},
                        {"width", plan.width},
                        {"height", plan.height},
                        {"duration", plan.duration}};
  }
  if (plan.kind == "voice") {
    for (const char* key : {"fileId", "size"}) {
      if (const Json* value = platform::jsonMember(firstEntry, key)) content[key] = *value;
    }
    content["duration"] = plan.duration;
  }
  if (!plan.extra.empty()) content["extra"] = plan.extra;
  return content;
}

// The shorter side becomes 198; an undecodable picture (no pixel size) gets no thumbnail.
std::optional<MediaPicture> thumbnailOf(const KoxImageMessage::ImageData& picture,
                                        const KoxMediaSender::ThumbnailEncoder& encoder) {
  if (picture.width <= 0 || picture.height <= 0 || !encoder) return std::nullopt;
  const double k = kThumbnailShortSide / std::min(picture.width, picture.height);
  const int width = static_cast<int>(std::lround(picture.width * k));
  const int height = static_cast<int>(std::lround(picture.height * k));
  auto bytes = encoder(picture, width, height);
  if (!bytes || bytes->empty()) return std::nullopt;
  return MediaPicture{std::move(*bytes), static_cast<double>(width), static_cast<double>(height)};
}

void gatherImageThumbnail(const MediaSource& source, MediaPlan& plan,
                          const KoxMediaSender::ThumbnailEncoder& encoder) {
  auto picture = source.picture ? source.picture : KoxImageMessage::imageFromData(plan.bytes);
  if (!picture) return;
  plan.width = picture->width;
  plan.height = picture->height;
  if (KoxLibUtils::typeForImageData(plan.bytes) == "gif") {
    plan.thumbnail = MediaPicture{plan.bytes, plan.width, plan.height};
  } else {
    plan.thumbnail = thumbnailOf(*picture, encoder);
  }
}

// The still scaled down, described with the pixel size of a frame of the video itself (the
// still's own when no frame can be grabbed).
void gatherVideoThumbnail(const MediaSource& source, MediaPlan& plan,
                          const KoxMediaSender::ThumbnailEncoder& encoder) {
  std::shared_ptr<const KoxImageMessage::ImageData> grabbed;
  if (auto frame = KoxLibUtils::thumbnailImageRequestWithVideoUrl(source.videoPath)) {
    grabbed = KoxImageMessage::imageFromData(std::move(*frame));
  }
  auto still = KoxImageMessage::imageFromData(readOptionalFile(source.stillPath));
  const auto& shown = still ? still : grabbed;
  if (!shown) return;
  plan.thumbnail = thumbnailOf(*shown, encoder);
  const auto& frame = grabbed ? *grabbed : *shown;
  if (plan.thumbnail) {
    plan.thumbnail->width = frame.width;
    plan.thumbnail->height = frame.height;
  }
}

// The file entries the commit sends, each with the digest of its bytes.
Json commitEntries(const MediaPlan& plan, const MediaNames& names) {
  auto entry = [&names](const std::string& id, const std::string& bytes, const std::string& type,
                        const std::string& path) {
    return Json{{"messageUuid", names.uuid},
                {"fileId", id},
                {"name", id + "." + KoxLibUtils::typeForImageData(bytes)},
                {"size", std::to_string(bytes.size())},
                {"type", type},
                {"path", path},
                {"hash", KoxLibUtils::dataConversionMD5(bytes)}};
  };
  Json entries = Json::array();
  if (!plan.bytes.empty()) {
    entries.push_back(
        entry(names.fileId, plan.bytes, names.folder, names.day + "/" + names.folder));
  }
  if (plan.thumbnail) {
    entries.push_back(entry(names.thumbnailId, plan.thumbnail->bytes, "img", names.day + "/img"));
  }
  return entries;
}

// Worker side of a send: reads the file (refused past limitBytes), makes the thumbnail and
// the commit entries. Touches nothing of the client.
MediaGathered gatherMedia(MediaSource source, std::size_t limitBytes,
                          const KoxMediaSender::ThumbnailEncoder& encoder,
                          const MediaNames& names) {
  MediaGathered out;
  out.plan = std::move(source.plan);
  MediaPlan& plan = out.plan;
  std::string path = source.filePath;
  if (!source.fallbackPath.empty() && (path.empty() || !platform::isRegularFile(path))) {
    path = source.fallbackPath;
  }
  if (!path.empty()) {
    auto bytes = readMediaFile(path, std::min(limitBytes, kMaxMediaFileBytes));
    if (!bytes) {
      const bool tooLarge = bytes.error().code == EFBIG;
      KOX_DEBUG(tooLarge ? "媒体文件过大" : "媒体文件读取失败");
      out.outcome =
          tooLarge ? MediaGathered::Outcome::kTooLarge : MediaGathered::Outcome::kUnreadable;
      return out;
    }
    plan.bytes = std::move(*bytes);
  }
  if (plan.kind == "image") gatherImageThumbnail(source, plan, encoder);
  if (plan.kind == "video") gatherVideoThumbnail(source, plan, encoder);
  out.entries = commitEntries(plan, names);
  return out;
}

// What the worker reads for content: its kind, files and the plan's fields.
MediaSource mediaSourceOf(const OvraMessage& message) {
  MediaSource source;
  MediaPlan& plan = source.plan;
  auto object = message.contentObject();
  if (auto image = std::dynamic_pointer_cast<KoxImageMessage>(object)) {
    plan.kind = "image";
    source.filePath = image->localImageURL;
    source.picture = image->image;
    plan.localPath = image->localImageURL;
    plan.extra = image->extra;
  } else if (auto voice = std::dynamic_pointer_cast<KoxVoiceMessage>(object)) {
    plan.kind = "voice";
    source.filePath = voice->voiceUrl;
    plan.localPath = voice->voiceUrl;
    plan.extra = voice->extra;
    plan.duration = voice->duration;
  } else if (auto video = std::dynamic_pointer_cast<KoxVideoMessage>(object)) {
    plan.kind = "video";
    // The cached copy named by the message's UUID, else the video the content names.
    source.filePath = KoxLibUtils::videoPathWithFileName(message.messageUUID);
    source.fallbackPath = video->localVideoURL;
    source.stillPath = video->thumbnailImageURL;
    source.videoPath = video->localVideoURL;
    plan.localPath = video->localVideoURL;
    plan.extra = video->extra;
    plan.width = video->videoWidth;
    plan.height = video->videoHeight;
    plan.duration = video->duration;
  } else if (std::dynamic_pointer_cast<KoxFileMessage>(object)) {
    plan.kind = "file";
  } else if (std::dynamic_pointer_cast<KoxLbsMessage>(object)) {
    plan.kind = "lbs";
  } else {
    plan.kind = "text";
  }
  return source;
}

}  // namespace

void KoxMediaSender::publishMedia(const KoxMessageSendOption& option, const std::string& kind,
                                  Json content, const std::string& localPath,
                                  KoxProgressBlock progress, KoxSendSuccessBlock success,
                                  KoxSendErrorBlock error) {
  std::shared_ptr<OvraMessage> message = option.content;
  if (!client_.sessionLive()) {
    // The session dropped during the commit: one outcome, nothing kept.
    if (error) error(message, 4004, "当前网络不畅通");
    return;
  }
  if (!KoxLibUtils::isBlankString(localPath) && kind != "text" && kind != "private") {
    content["localFileURL"] = localPath;
  }
  Json record = KoxOutgoingMessage::record(
      client_.connectOption_ ? client_.connectOption_->appId : std::string(), client_.userId_,
      *message, kind, content,
      KoxOutgoingMessage::pushObject(option, kindLabel(kind), client_.sendPushSource_));
  if (!option.targetId.empty()) record["receiverId"] = option.targetId;
  // Checked when the send was made; read again in case the envelope was changed meanwhile.
  const std::string origin = KoxOutgoingMessage::origin(*message);
  if (origin.empty()) {
    if (error) error(message, 4004, KoxOutgoingMessage::kUnknownOriginText);
    return;
  }
  const std::string payload = KoxOutgoingMessage::payload(origin, record);
  KOX_DEBUG("发送file的消息:", payload);
  if (client_.mqttManager_->sendData(payload, client_.publishTopic_, 2, false) < 0) {
    if (error) error(message, 4004, "当前网络不畅通");
    return;
  }
  // Kept like a direct send so the ack reports progress and success once.
  client_.pending_.add(
      {message, std::move(progress), std::move(success), std::move(error), payload});
  client_.watchAcks();
}

void KoxMediaSender::sendMedia(const KoxMessageSendOption& option, KoxProgressBlock progress,
                               KoxSendSuccessBlock success, KoxSendErrorBlock error) {
  std::shared_ptr<OvraMessage> message = option.content;
  MediaSource source = mediaSourceOf(*message);
  if (!client_.bConnected_) KOX_DEBUG("未连接服务器");
  // Compared in bytes: the limit converted back is exact, where a size in single precision
  // would refuse a file of exactly the service's limit.
  const double limit = std::round(client_.fileSize_ * KoxClient::kFileSizeUnitBytes);
  const std::size_t limitBytes = !(limit > 0) ? 0
                                 : limit >= static_cast<double>(kMaxMediaFileBytes)
                                     ? kMaxMediaFileBytes
                                     : static_cast<std::size_t>(limit);
  MediaNames names{message->messageUUID, withoutDashes(KoxLibUtils::getMsgUUID()),
                   withoutDashes(KoxLibUtils::getMsgUUID()), storageFolder(source.plan.kind),
                   // "yyyy": the calendar year (the week-based year is wrong around new year).
                   KoxLibUtils::getNowTimestampWithDateFormat("yyyyMMdd")};
  client_.againGetOssTokenCount_ = 0;

  // Reading (up to 256 MiB), thumbnails, frame grabs and digests run on the worker; the
  // checks and the commit come back to the main queue. Every path below ends in one outcome.
  auto gather = [source = std::move(source), limitBytes, encoder = thumbnailEncoder_,
                 names]() mutable {
    return gatherMedia(std::move(source), limitBytes, encoder, names);
  };
  std::weak_ptr<KoxClient> weak = client_.weak_from_this();
  auto checked = [weak, option, names, progress = std::move(progress), success = std::move(success),
                  error = std::move(error)](MediaGathered gathered) mutable {
    auto fail = [&](std::int64_t code, const char* text) {
      if (error) error(option.content, code, text);
    };
    using Outcome = MediaGathered::Outcome;
    if (gathered.outcome == Outcome::kTooLarge) {
      return fail(4030, "视频过大，无法发送，请使用APP直接录制");
    }
    if (gathered.outcome == Outcome::kUnreadable) return fail(4004, "上传文件失败");
    auto self = weak.lock();
    // One outcome per send: nothing is committed for a send that cannot be published.
    if (!self || !self->sessionLive() || !self->connectOption_) {
      return fail(4004, "当前网络不畅通");
    }
    const MediaPlan& plan = gathered.plan;
    const Json firstEntry = gathered.entries.empty() ? Json::object() : gathered.entries[0];
    self->media_->commitMedia(option, plan.kind,
                              mediaContent(plan, names.thumbnailId, names.fileId, firstEntry),
                              plan.localPath, std::move(gathered.entries), std::move(progress),
                              std::move(success), std::move(error));
  };
  // A gathering that failed (out of memory) ends the send as an unreadable file.
  platform::asyncThenMain(*uploadQueue_, std::move(gather), std::move(checked),
                          MediaGathered{MediaGathered::Outcome::kUnreadable, {}, Json::array()});
}

void KoxMediaSender::commitMedia(const KoxMessageSendOption& option, std::string kind, Json content,
                                 std::string localPath, Json entries, KoxProgressBlock progress,
                                 KoxSendSuccessBlock success, KoxSendErrorBlock error) {
  const KoxConnectOption& connect = *client_.connectOption_;
  const platform::HttpParams query = KoxSignedParams::fileCommitQuery(
      connect.appId, connect.userId, connect.accessToken, client_.deviceId());
  const std::size_t sent = entries.size();
  auto request = std::make_shared<KoxUploadFileInfoRequest>(std::move(entries));
  request->userId = connect.userId;
  request->parameter = platform::encodeQuery(query);
  auto fail = std::make_shared<KoxSendErrorBlock>(std::move(error));
  std::weak_ptr<KoxClient> weak = client_.weak_from_this();
  request->startWithCompletionBlockWithSuccess(
      [weak, option, kind = std::move(kind), content = std::move(content),
       localPath = std::move(localPath), sent, progress = std::move(progress),
       success = std::move(success), fail](const KoxBaseRequest& done) {
        const Json& reply = done.responseJSONObject();
        const Json* data = platform::jsonMember(reply, "data");
        const bool ok = KoxSignedParams::replySucceeded(reply) && data && data->is_array() &&
                        data->size() == sent;
        if (!ok) {
          if (*fail) (*fail)(option.content, 4004, "上传文件失败");
          return;
        }
        auto client = weak.lock();
        if (!client) {
          // The client went during the commit: nothing can be published any more.
          if (*fail) (*fail)(option.content, 4004, "当前网络不畅通");
          return;
        }
        client->media_->publishMedia(option, kind, content, localPath, progress, success, *fail);
      },
      [option, fail](const KoxBaseRequest& done) {
        KOX_DEBUG("file commit failed ", done.errorDescription());
        if (*fail) (*fail)(option.content, 4004, "上传文件失败");
      });
}

}  // namespace ovra
