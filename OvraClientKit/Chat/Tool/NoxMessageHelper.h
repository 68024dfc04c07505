// The one factory of chat rows and the kit's small display helpers. Every message the chat
// screen shows becomes a KoxMessageFrame here: the record (with the row's text or preview),
// its row model, the delivery state and the computed layout. Class operations only.
//
//   NoxMessageHelper::FrameArgs args;
//   args.type = std::string(TypeText);  args.content = std::string("你好");  args.isSender = true;
//   auto frame = NoxMessageHelper::createMessageFrame(args);   // laid out, state Sending
#pragma once

#include <QRectF>
#include <QSizeF>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/Any.h"

namespace ovra::platform {
class Button;
class Image;
class View;
}  // namespace ovra::platform

namespace ovra {

class KoxMessageFrame;

class NoxMessageHelper {
 public:
  NoxMessageHelper() = delete;

  // The factory's arguments, named as its labels.
  struct FrameArgs {
    std::string type;          // the row type string
    std::string originalType;  // the message's type before it was recalled
    platform::Any content;     // text, Json, or the model or list the row kind needs
    bool contentCut = false;   // content is only the message's beginning
    platform::Any extra;
    platform::Any auditExtra;
    std::string path;
    std::string urlPath;
    std::string from;
    std::string to;
    std::string fileKey;
    std::string bigImgFileId;
    std::int64_t voiceDuration = 0;  // milliseconds
    std::string msgId;
    double sendTime = 0;  // milliseconds since 1970
    bool showTime = false;
    QSizeF picSize;
    std::string picType;
    bool isSender = false;
    bool receivedSenderByYourself = false;
    std::int32_t status = 0;
    std::optional<std::string> fullJSONString;
    double layoutWidth = 0;  // the table's width the row is laid out for (0: the screen's)
  };

  static constexpr double kRecallEditWindowSeconds = 86400;

  static std::shared_ptr<KoxMessageFrame> createMessageFrame(const FrameArgs& args);
  // What a row the visitor sends starts from: from the saved visitor to the saved endpoint,
  // empty extras, on the visitor's side, sent at now (whole seconds, in milliseconds).
  static FrameArgs visitorRowArgs(std::string_view type, std::string originalType,
                                  platform::Any content);
  static std::string cellTypeWithMessageType(std::string_view type) { return std::string(type); }
  static std::shared_ptr<KoxMessageFrame> createMessageMeReceiverFrame(std::string_view type,
                                                                       const platform::Any& content,
                                                                       std::string_view path,
                                                                       std::string_view from,
                                                                       std::string_view fileKey);
  static std::shared_ptr<KoxMessageFrame> createTimeMessageFrame(
      std::string_view type, const platform::Any& content, std::string_view path,
      std::string_view from, std::string_view to, std::string_view fileKey, bool isSender,
      bool receivedSenderByYourself);

  // Length in seconds of the audio file, 0 when it cannot be opened.
  static double getVoiceTimeLengthWithPath(std::string_view path);
  // The view's bounds in the key window; zero for no view.
  static QRectF photoFramInWindow(const platform::View* view);
  // Where the button's background picture fills the screen width, centred when shorter.
  static QRectF photoLargerInWindow(const platform::Button* button);
  static std::int64_t currentMessageTime();
  static std::string timeFormatWithDate(std::int64_t millis);           // "HH:mm"
  static std::string timeFormatWithDate2(std::int64_t millis);          // "yy/MM/dd HH:mm"
  static std::string timeFormatWithDate3(const platform::Any& millis);  // "yyyy-MM-dd HH:mm:ss"
  // Lower-case extension -> kind (1 audio ... 8 image).
  static std::map<std::string, int> fileTypeDictionary();
  static std::optional<int> fileType(std::string_view extension);
  // The file icon name for a kind code, and its picture.
  static std::string allocationImageName(std::int32_t code);
  static platform::Image allocationImage(std::int32_t code);
  // "mm:ss" of whole minutes and the rest ("01:15" for 75).
  static std::string timeDurationFormatter(std::uint64_t seconds);
};

}  // namespace ovra
