// Sends a local image file as an image message through the messaging client in one call, for
// the host, and announces the sent picture with KKoxSendMultiMediaImageNotification. The
// picture is saved (screen-sized) under a new message id in the kit's picture folder first.
//
//   OvraSendMultiMedia::KoxSendImageWithPath(path, me, peer, onProgress, onSent, onError);
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "OvraClientLib/Src/KoxClient.h"

namespace ovra {

// Object: {"imagePath", "sendSuccess" (true), "receiveId", "koxMessage" (the OvraMessage)}.
inline constexpr std::string_view KKoxSendMultiMediaImageNotification =
    "KKoxSendMultiMediaImageNotification";

class OvraSendMultiMedia {
 public:
  static constexpr std::int64_t kBadInputCode = 4004;
  static constexpr std::string_view kBadPathText = "图片路径无效";
  static constexpr std::string_view kNoIdsText = "senderId或者receiverId不能为空";

  // Every callback is required. A refused start (empty or unreadable path, empty ids) calls
  // error once with kBadInputCode, a text and the image message it was asked to send (type
  // "image", the two ids, no content), so the host always hears back and never gets a null.
  static void KoxSendImageWithPath(std::string_view path, std::string_view senderID,
                                   std::string_view receiverID, KoxProgressBlock progress,
                                   KoxSendSuccessBlock success, KoxSendErrorBlock error);
};

}  // namespace ovra
