// The kit's record of one chat row's message: who, when, which state, the text the row shows
// and the row's content and extra data. Built by the frame factory; the chat screen's send
// state tracker updates the delivery state, the screen the voice length and extra while it
// downloads. Shared by the row model that holds it.
//
//   if (auto tags = record.contentAs<OvraMessageTextTagModel>()) ...
//   std::string text = record.contentText();   // "" when content holds no text
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "OvraClientKit/Category/KitDate.h"
#include "platform/foundation/Any.h"
#include "platform/foundation/Json.h"

namespace ovra {

// Send state of a row; the visitor's rows show a spinner while sending and a retry button
// when the send failed. Set by the frame factory, then changed only by KoxSendStateTracker.
enum class DeliveryState : std::int32_t { Sending = 1, Sent = 2, Failed = 3 };

class KoxNoxMessage {
 public:
  std::optional<std::string> senderName;  // nothing in the kit fills it
  std::string from;
  std::string to;
  std::string messageId;
  std::string bigImageFileId;
  DeliveryState deliveryState = DeliveryState::Sent;
  bool showTime = false;
  kit::Date msgDate{};
  std::optional<std::string> localMsgId;  // not used
  // A std::string (the row's text or JSON text), a platform::Json value, or the shared model
  // or list the row kind carries (std::shared_ptr<T> / std::vector<std::shared_ptr<T>>).
  platform::Any content;
  // content holds only the message's beginning (its rich text passed a bound of the HTML
  // reader): the row says it was cut.
  bool contentCut = false;
  std::optional<std::string> revokeContent;
  platform::Any contentSrc;  // the factory's audit extra
  std::string fileKey;
  std::string type;                // the row type string
  std::string lnk;                 // JSON text of a file link: "s" size, "x" icon code, "n" name
  std::int64_t voiceDuration = 0;  // milliseconds
  platform::Any extra;             // same kinds as content
  std::int32_t status = 0;

  // content as text, "" when it holds none.
  std::string contentText() const { return textOf(content); }
  // content as JSON: a held Json value, or a held text parsed (nullopt when neither).
  std::optional<platform::Json> contentJson() const { return jsonOf(content); }
  template <class T>
  std::shared_ptr<T> contentAs() const {
    return content.getShared<T>();
  }
  template <class T>
  const std::vector<std::shared_ptr<T>>* contentListOf() const {
    return content.get<std::vector<std::shared_ptr<T>>>();
  }

  std::string extraText() const { return textOf(extra); }
  std::optional<platform::Json> extraJson() const { return jsonOf(extra); }
  template <class T>
  std::shared_ptr<T> extraAs() const {
    return extra.getShared<T>();
  }

  static std::string textOf(const platform::Any& value);
  static std::optional<platform::Json> jsonOf(const platform::Any& value);
};

}  // namespace ovra
