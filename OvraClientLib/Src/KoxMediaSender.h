// The messaging client's media send pipeline: reads the picture, voice or video and makes its
// thumbnail and file entries on the upload queue (a worker), checks its size against the
// service's limit, commits the entries and publishes the "[MESSAGE]" once the commit
// succeeded. Owned by KoxClient, whose session and pending-send list it uses; called on the
// main queue, where every outcome is reported.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "OvraClientLib/Src/KoxClientBlocks.h"
#include "OvraClientLib/Src/Message/KoxImageMessage.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/MainQueue.h"

namespace ovra {

class KoxClient;
class KoxMessageSendOption;

namespace platform {
class DispatchQueue;
}

class KoxMediaSender {
 public:
  // Scales a picture to width x height and encodes it as JPEG; nullopt when it cannot. Runs on
  // a worker thread, so it touches nothing of the main queue.
  using ThumbnailEncoder = std::function<std::optional<std::string>(
      const KoxImageMessage::ImageData& image, int width, int height)>;

  explicit KoxMediaSender(KoxClient& client);
  ~KoxMediaSender();
  KoxMediaSender(const KoxMediaSender&) = delete;
  KoxMediaSender& operator=(const KoxMediaSender&) = delete;

  void setThumbnailEncoder(ThumbnailEncoder encoder) { thumbnailEncoder_ = std::move(encoder); }
  // Sends a content that is not sent directly (image, voice, video, file, lbs, other).
  void sendMedia(const KoxMessageSendOption& option, KoxProgressBlock progress,
                 KoxSendSuccessBlock success, KoxSendErrorBlock error);
  // Blocks until the reads handed to the upload queue have been posted to the main queue.
  [[nodiscard]] bool waitForUploads(platform::Duration timeout);

 private:
  // Commits the file entries (main queue); on success publishes the content.
  void commitMedia(const KoxMessageSendOption& option, std::string kind, platform::Json content,
                   std::string localPath, platform::Json entries, KoxProgressBlock progress,
                   KoxSendSuccessBlock success, KoxSendErrorBlock error);
  void publishMedia(const KoxMessageSendOption& option, const std::string& kind,
                    platform::Json content, const std::string& localPath, KoxProgressBlock progress,
                    KoxSendSuccessBlock success, KoxSendErrorBlock error);

  KoxClient& client_;
  // Serial, so media sends reach the commit in the order they were made.
  std::shared_ptr<platform::DispatchQueue> uploadQueue_;
  ThumbnailEncoder thumbnailEncoder_;
};

}  // namespace ovra
