#include "OvraClientLib/Src/KoxMediaSender.h"

#include <algorithm>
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
    : client_(client), uploadQueue_(platform::makeConcurrentQueue("OssFileUploadQueue")) {}

KoxMediaSender::~KoxMediaSender() = default;

bool KoxMediaSender::waitForUploads(platform::Duration timeout) {
  return uploadQueue_->waitIdle(timeout);
}

namespace {

constexpr double kThumbnailShortSide = 198;
constexpr std::size_t kMaxMediaFileBytes = std::size_t{256} << 20;

// An encoded picture with its pixel size.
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

std::string readMediaFile(const std::string& path) {
  if (path.empty()) return {};
  std::string_view local = path;
  if (local.rfind("file://", 0) == 0) local.remove_prefix(7);
  auto bytes = platform::readFile(std::string(local), kMaxMediaFileBytes);
  return bytes ? *bytes : std::string();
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
  const std::string origin = KoxOutgoingMessage::origin(*message);
  if (origin.empty()) {
    if (error) error(message, 4004, "上传文件失败");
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
}

void KoxMediaSender::sendMedia(const KoxMessageSendOption& option, KoxProgressBlock progress,
                               KoxSendSuccessBlock success, KoxSendErrorBlock error) {
  std::shared_ptr<OvraMessage> message = option.content;
  auto object = message->contentObject();
  MediaPlan plan;
  // The shorter side becomes 198; an undecodable picture (no pixel size) gets no thumbnail.
  auto thumbnailOf = [this](const KoxImageMessage::ImageData& picture) {
    std::optional<MediaPicture> out;
    if (picture.width <= 0 || picture.height <= 0 || !thumbnailEncoder_) return out;
    const double k = kThumbnailShortSide / std::min(picture.width, picture.height);
    const int width = static_cast<int>(std::lround(picture.width * k));
    const int height = static_cast<int>(std::lround(picture.height * k));
    if (auto bytes = thumbnailEncoder_(picture, width, height); bytes && !bytes->empty()) {
      out =
          MediaPicture{std::move(*bytes), static_cast<double>(width), static_cast<double>(height)};
    }
    return out;
  };
  if (auto image = std::dynamic_pointer_cast<KoxImageMessage>(object)) {
    plan.kind = "image";
    plan.bytes = readMediaFile(image->localImageURL);
    plan.localPath = image->localImageURL;
    plan.extra = image->extra;
    auto picture = image->image ? image->image : KoxImageMessage::imageFromData(plan.bytes);
    if (picture) {
      plan.width = picture->width;
      plan.height = picture->height;
      if (KoxLibUtils::typeForImageData(plan.bytes) == "gif") {
        plan.thumbnail = MediaPicture{plan.bytes, plan.width, plan.height};
      } else {
        plan.thumbnail = thumbnailOf(*picture);
      }
    }
  } else if (auto voice = std::dynamic_pointer_cast<KoxVoiceMessage>(object)) {
    plan.kind = "voice";
    plan.bytes = readMediaFile(voice->voiceUrl);
    plan.localPath = voice->voiceUrl;
    plan.extra = voice->extra;
    plan.duration = voice->duration;
  } else if (auto video = std::dynamic_pointer_cast<KoxVideoMessage>(object)) {
    plan.kind = "video";
    const std::string cached = KoxLibUtils::videoPathWithFileName(message->messageUUID);
    plan.bytes = !cached.empty() && platform::isRegularFile(cached)
                     ? readMediaFile(cached)
                     : readMediaFile(video->localVideoURL);
    plan.localPath = video->localVideoURL;
    plan.extra = video->extra;
    plan.width = video->videoWidth;
    plan.height = video->videoHeight;
    plan.duration = video->duration;
    auto frame = KoxImageMessage::imageFromData(readMediaFile(video->thumbnailImageURL));
    if (!frame) {
      auto grabbed = KoxLibUtils::thumbnailImageRequestWithVideoUrl(video->localVideoURL);
      if (grabbed) frame = KoxImageMessage::imageFromData(std::move(*grabbed));
    }
    if (frame) plan.thumbnail = thumbnailOf(*frame);
  } else if (std::dynamic_pointer_cast<KoxFileMessage>(object)) {
    plan.kind = "file";
  } else if (std::dynamic_pointer_cast<KoxLbsMessage>(object)) {
    plan.kind = "lbs";
  } else {
    plan.kind = "text";
  }

  if (!client_.bConnected_) KOX_DEBUG("未连接服务器");
  // Compared in bytes: the limit converted back is exact, where a size in single precision
  // would refuse a file of exactly the service's limit.
  const double limitBytes = std::round(client_.fileSize_ * KoxClient::kFileSizeUnitBytes);
  if (static_cast<double>(plan.bytes.size()) > limitBytes) {
    if (error) error(message, 4030, "视频过大，无法发送，请使用APP直接录制");
    return;
  }
  if (!client_.sessionLive() || !client_.connectOption_) {
    // One outcome per send: nothing is committed for a send that cannot be published.
    if (error) error(message, 4004, "当前网络不畅通");
    return;
  }
  const std::string thumbnailId = withoutDashes(KoxLibUtils::getMsgUUID());
  const std::string fileId = withoutDashes(KoxLibUtils::getMsgUUID());
  const std::string folder = storageFolder(plan.kind);
  // "yyyy": the calendar year (the week-based year is wrong around new year).
  const std::string day = KoxLibUtils::getNowTimestampWithDateFormat("yyyyMMdd");
  client_.againGetOssTokenCount_ = 0;

  // The worker builds the entries (hashing the bytes); the request starts on the main queue.
  auto shared = std::make_shared<const MediaPlan>(std::move(plan));
  const std::string uuid = message->messageUUID;
  auto buildEntries = [shared, uuid, thumbnailId, fileId, folder, day] {
    auto entry = [&uuid](const std::string& id, const std::string& bytes, const std::string& type,
                         const std::string& path) {
      return Json{{"messageUuid", uuid},
                  {"fileId", id},
                  {"name", id + "." + KoxLibUtils::typeForImageData(bytes)},
                  {"size", std::to_string(bytes.size())},
                  {"type", type},
                  {"path", path},
                  {"hash", KoxLibUtils::dataConversionMD5(bytes)}};
    };
    Json entries = Json::array();
    if (!shared->bytes.empty())
      entries.push_back(entry(fileId, shared->bytes, folder, day + "/" + folder));
    if (shared->thumbnail) {
      entries.push_back(entry(thumbnailId, shared->thumbnail->bytes, "img", day + "/img"));
    }
    return entries;
  };
  std::weak_ptr<KoxClient> weak = client_.weak_from_this();
  auto commit = [weak, shared, option, thumbnailId, fileId, progress = std::move(progress),
                 success = std::move(success), error = std::move(error)](Json entries) mutable {
    auto self = weak.lock();
    if (!self || !self->connectOption_) return;
    const KoxConnectOption& connect = *self->connectOption_;
    const platform::HttpParams query = KoxSignedParams::fileCommitQuery(
        connect.appId, connect.userId, connect.accessToken, self->deviceId());
    const std::size_t sent = entries.size();
    Json firstEntry = sent > 0 ? entries[0] : Json::object();
    auto request = std::make_shared<KoxUploadFileInfoRequest>(std::move(entries));
    request->userId = connect.userId;
    request->parameter = platform::encodeQuery(query);
    auto fail = std::make_shared<KoxSendErrorBlock>(error);
    request->startWithCompletionBlockWithSuccess(
        [weak, shared, option, thumbnailId, fileId, sent, firstEntry, progress, success,
         fail](const KoxBaseRequest& done) {
          auto client = weak.lock();
          if (!client) return;
          const Json& reply = done.responseJSONObject();
          const Json* data = platform::jsonMember(reply, "data");
          const bool ok = KoxSignedParams::replySucceeded(reply) && data && data->is_array() &&
                          data->size() == sent;
          if (!ok) {
            if (*fail) (*fail)(option.content, 4004, "上传文件失败");
            return;
          }
          client->media_->publishMedia(option, shared->kind,
                                       mediaContent(*shared, thumbnailId, fileId, firstEntry),
                                       shared->localPath, progress, success, *fail);
        },
        [option, fail](const KoxBaseRequest& done) {
          KOX_DEBUG("file commit failed ", done.errorDescription());
          if (*fail) (*fail)(option.content, 4004, "上传文件失败");
        });
  };
  platform::asyncThenMain(*uploadQueue_, std::move(buildEntries), std::move(commit));
}

}  // namespace ovra
