// The chat screen's media and file sends: pictures, animated emoji, voice recordings and
// videos from the input area, files from the kit's file picker and from a host's document
// picker, and pictures the host sent itself. Each checks its input and the upload limit,
// shows the visitor's row before its request starts and follows it through the send states;
// an upload that is too large is refused with the limit's toast and leaves no row. Owned by
// the screen, whose rows and states it drives; its request callbacks keep the screen and the
// row alive until they run.
//
//   sender.sendPicture(image, path);             // album or camera
//   sender.sendDocument(data, "报告.pdf", url);   // a host's picked document
#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "OvraClientKit/Chat/Tool/NoxMessageHelper.h"
#include "OvraClientLib/OnLine/OnLineMessage/MessageSend/OnlineMessageSendManager.h"
#include "platform/foundation/Any.h"

namespace ovra::platform {
class Image;
}

namespace ovra {

class KoxMessageFrame;
class OvraChatScreenParts;
class WynCacheFileModel;

class OvraChatMediaSender {
 public:
  explicit OvraChatMediaSender(OvraChatScreenParts& screen);

  void sendPicture(const platform::Image& image, const std::string& imagePath);
  // An animated picture goes through the messaging client by its path, not as an upload.
  void sendGif(const platform::Image& image, const std::string& imagePath);
  void sendVoice(const std::string& wavPath);
  void sendVideo(const std::string& videoPath, const std::string& thumbnailImagePath);
  // A file picked in the kit's file picker, sent by its kind.
  void sendPickedFile(const WynCacheFileModel& model);
  // Documents a host's picker handed over: the first local file is read and sent as a file.
  void documentsPicked(const std::vector<std::string>& urls);
  // A document's bytes as a file card named fileName; fileUrl is where it was picked.
  void sendDocument(const std::string& data, const std::string& fileName,
                    const std::string& fileUrl);
  // A picture the host sent through the kit's one-call image send: its row, by outcome.
  void sendMultiMediaImage(const platform::AnyMap& info);
  // A failed media row this screen sent goes again as the same row, from its file when that
  // is still there (else the visitor is told and the row keeps its retry mark).
  void resend(const std::shared_ptr<KoxMessageFrame>& row);

  static constexpr const char* kFileGoneText = "文件已不存在，无法重新发送";

  // The upload limit in whole megabytes (the settings' byte limit, remainder dropped).
  static std::int64_t uploadLimitMB();
  static QString uploadLimitText(std::int64_t limitMB);

 private:
  std::shared_ptr<OvraChatScreenParts> screen() const;
  // A visitor row of a media kind, before its upload starts.
  NoxMessageHelper::FrameArgs visitorArgs(std::string_view type, const std::string& originalType,
                                          const std::string& content,
                                          const std::string& path) const;
  // Adds the row (stamped with the time line when due) as one this screen sends.
  std::shared_ptr<KoxMessageFrame> addRow(NoxMessageHelper::FrameArgs args);
  // The same, and marks it sending.
  std::shared_ptr<KoxMessageFrame> addSending(NoxMessageHelper::FrameArgs args);
  // The same, or marks it failed when not connected: nullptr then, nothing is to be uploaded.
  std::shared_ptr<KoxMessageFrame> addSendingIfConnected(NoxMessageHelper::FrameArgs args);
  // Marks row sending, or failed when not connected (false then).
  bool sendingIfConnected(const std::shared_ptr<KoxMessageFrame>& row);
  // Publishes an animated picture row's message through the messaging client.
  void publishGif(const std::shared_ptr<KoxMessageFrame>& row);
  void uploadSucceeded(const std::shared_ptr<KoxMessageFrame>& row, const std::string& messageId);
  // An upload's outcome blocks for row: sent with its id, what was sent kept where its row
  // from the history looks; failed (with the toast, or only the failed state).
  // A file card's upload: sent with its id, and the card names the key the service stored
  // the file under.
  OnlineMessageSendManager::FileSuccessBlock whenFileSent(
      const std::shared_ptr<KoxMessageFrame>& row);
  // A picture's upload: sent with its id, and the picture stored under the service's key.
  OnlineMessageSendManager::ImageSuccessBlock whenPictureSent(
      const std::shared_ptr<KoxMessageFrame>& row, const platform::Image& image);
  // A voice's or a video's upload: sent with its id, and a copy of what was sent (a video's
  // still with it) kept under the service's key, where its row from the history looks.
  OnlineMessageSendManager::UploadSuccessBlock whenVoiceSent(
      const std::shared_ptr<KoxMessageFrame>& row);
  OnlineMessageSendManager::UploadSuccessBlock whenVideoSent(
      const std::shared_ptr<KoxMessageFrame>& row);
  std::function<void(std::int64_t, const std::string&)> whenFailed(
      const std::shared_ptr<KoxMessageFrame>& row, bool toast);
  // Marks the row failed and toasts the failure text, or the size text when there is none.
  void uploadFailedWithToast(const std::shared_ptr<KoxMessageFrame>& row, const std::string& text);
  void sendFileCard(const std::string& data, const std::string& fileName, const std::string& path);

  OvraChatScreenParts& screen_;
};

}  // namespace ovra
