/*
 * Takes a local picture file to a sent image message in one pass: check the arguments, decode,
 * save a reduced copy, build the message around that copy, hand it to the client. Each early exit
 * goes through refuse, and nothing reaches the client until the saved copy is found on disk. The
 * message id is made once, before saving, so the file and the message share it. The client's
 * callbacks are wrapped so that a null host callback is skipped and a success is also announced by
 * notification.
 */
#include "OvraClientKit/Src/OvraSendMultiMedia.h"

#include <cmath>
#include <filesystem>

#include "OvraClientKit/Category/ImageExtension.h"
#include "OvraClientKit/Chat/Tool/NoxMediaManager.h"
#include "OvraClientKit/Chat/Tool/kitUtils.h"
#include "OvraClientLib/Src/Message/KoxImageMessage.h"
#include "OvraClientLib/Src/Message/KoxMessagePushOption.h"
#include "OvraClientLib/Src/Message/KoxMessageSendOption.h"
#include "OvraClientLib/Src/Message/OvraMessage.h"
#include "platform/foundation/Any.h"
#include "platform/foundation/MainQueueCheck.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Paths.h"
#include "platform/media/image/AnimatedImage.h"
#include "platform/media/image/ImageEncoder.h"

namespace ovra {
namespace {

// The message the host asked for, as far as it got: a host that reads the refused message
// finds its ids and type, never a null.
std::shared_ptr<OvraMessage> askedFor(std::string_view msgId, std::string_view senderID,
                                      std::string_view receiverID) {
  const std::string receiver(receiverID);
  // rfind with position 0 matches at the start only: "g-42" gives 2, while "42" and "a-g-1" give
  // 1.
  const std::int64_t from = receiver.rfind("g-", 0) == 0 ? 2 : 1;
  return std::make_shared<OvraMessage>(std::string(msgId), "", "image", std::string(senderID),
                                       receiver, OvraMessageContent(), from, 0, 0);
}

void refuse(const KoxSendErrorBlock& error, std::shared_ptr<OvraMessage> message,
            std::string_view text) {
  // With no error block the refusal goes unreported to the host; the message is built either way.
  if (error) error(std::move(message), OvraSendMultiMedia::kBadInputCode, std::string(text));
}

}  // namespace

void OvraSendMultiMedia::KoxSendImageWithPath(std::string_view path, std::string_view senderID,
                                              std::string_view receiverID,
                                              KoxProgressBlock progress,
                                              KoxSendSuccessBlock success,
                                              KoxSendErrorBlock error) {
  OVRA_CHECK_MAIN_QUEUE();
  // The path is checked before the ids, so a call lacking both gets kBadPathText. No message id
  // exists yet, hence the empty one in the refused message.
  if (path.empty()) {
    KIT_DEBUG("KoxSendImagePath图片路径无效！");
    return refuse(error, askedFor("", senderID, receiverID), kBadPathText);
  }
  if (senderID.empty() || receiverID.empty()) {
    KIT_DEBUG("KoxSendImagePath senderId或者receiverId不能为空！");
    return refuse(error, askedFor("", senderID, receiverID), kNoIdsText);
  }
  // The image stays null both when the file can't be read and when its bytes don't decode, so the
  // one null check below covers both. Of an animation only the first frame is taken, so it is sent
  // as a still.
  platform::Image image;
  if (auto bytes = platform::readFile(std::filesystem::path(path))) {
    auto decoded = platform::media::AnimatedImage::fromData(std::move(*bytes));
    if (decoded && !decoded->isNull()) image = decoded->firstFrame();
  }
  const QSizeF size = image.size();
  // Logged before the null check, so a failed decode leaves its path in the log too, with "(null)"
  // for the size.
  kitUtils::consoleLog("发送图片 path:" + std::string(path) + " src:" +
                       (image.isNull() ? std::string("(null)")
                                       : std::to_string(std::lround(size.width())) + "x" +
                                             std::to_string(std::lround(size.height()))) +
                       " last:" + std::filesystem::path(path).stem().string());
  if (image.isNull()) {
    KIT_DEBUG("该路径图片不存在哦！！！");
    return refuse(error, askedFor("", senderID, receiverID), kBadPathText);
  }
  // These bytes only decide the type passed to saveImage; the picture stored is the reduced one.
  // If encoding fails, the type falls back to "jpeg".
  auto jpeg = platform::media::ImageEncoder::jpeg(image, 1.0);
  const platform::Image reduced = kit::imageext::simpleImage(image);
  const std::string msgId = kitUtils::getMsgUUID();
  const std::string type = jpeg ? kit::imageext::typeForImageData(*jpeg) : std::string("jpeg");
  auto& store = NoxMediaManager::sharedManager();
  const std::string savedPath = store.saveImage(reduced, msgId, type);
  // Without this check a failed save would send a message pointing at no file. The refused message
  // carries the new id here, unlike the earlier refusals.
  if (savedPath.empty() || !platform::isRegularFile(savedPath)) {
    KIT_DEBUG("该路径图片不存在哦！！！");
    return refuse(error, askedFor(msgId, senderID, receiverID), kBadPathText);
  }

  // The content refers to the saved copy, so from here on nothing depends on the caller's own
  // file.
  auto content = KoxImageMessage::initMessageWithImageURI(savedPath, "");
  const std::string receiver(receiverID);
  // The same prefix rule as in askedFor; change both together, or refused and sent messages to one
  // receiver will differ.
  const std::int64_t from = receiver.rfind("g-", 0) == 0 ? 2 : 1;
  auto message = std::make_shared<OvraMessage>(msgId, "", "image", std::string(senderID), receiver,
                                               content, from, 0, 0);
  auto push = std::make_shared<KoxMessagePushOption>(true, "", "[图片]", platform::Json());
  KoxMessageSendOption option(receiver, message, push);

  // The callbacks may run after this function has returned, so they capture owned strings and
  // blocks by value, not the string_view parameters, whose text may be gone by then.
  KoxClient::sharedKoxClient().sendMessage(
      option,
      [progress](float value) {
        KIT_DEBUG("send image progress = ", value);
        if (progress) progress(value);
      },
      [success, savedPath, receiver](std::shared_ptr<OvraMessage> sent) {
        KIT_DEBUG("send image success messageId = ", sent ? sent->msg_id : std::string());
        platform::AnyMap object{{"imagePath", savedPath},
                                {"sendSuccess", true},
                                {"receiveId", receiver},
                                {"koxMessage", sent}};
        // Posted before the host's success block, and also when that block is null, so observers
        // hear of the picture first.
        platform::NotificationCenter::defaultCenter().post(KKoxSendMultiMediaImageNotification,
                                                           object);
        if (success) success(sent);
      },
      [error](std::shared_ptr<OvraMessage> failed, std::int64_t code, const std::string& text) {
        KIT_DEBUG("send image fail messageId = ", failed ? failed->msg_id : std::string(), " ",
                  text);
        // A failure posts no notification; the client's code and text are passed on unchanged.
        if (error) error(failed, code, text);
      });
}

}  // namespace ovra
