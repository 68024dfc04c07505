// What a customize row shows, read from its record once per row by the row's layout: the
// call record's text and icon kind, or the share card's texts, HTML body and picture URL.
// Kept by the row's KoxMessageFrame; NoxChatMessageCustomDeafultCell only copies it.
//
//   auto content = KoxCustomRowContent::make(record, isSender);
//   if (content->kind == KoxCustomRowContent::Kind::Call) label->setText(content->callText);
#pragma once

#include <memory>
#include <string>

#include "platform/ui/AttributedString.h"

namespace ovra {

class KoxNoxMessage;

class KoxCustomRowContent {
 public:
  enum class Kind {
    None,   // no content, or content that is not a JSON object: the row shows nothing new
    Call,   // template "kox-rtcMedia"
    Share,  // any other template, or none
  };

  Kind kind = Kind::None;

  // Call record: hasCallText is false without a "body" object or its "stopAction".
  bool hasCallText = false;
  std::string callText;
  bool onlyAudio = false;

  // Share card: blank texts are empty; the body is the imported HTML of "content".
  std::string shareTitle;
  std::string title;
  platform::AttributedString body;
  std::string imgUrl;

  // Reads the record's content as the row of that side shows it; the HTML body is read up to
  // KoxRowLimits::kMaxTextSourceBytes.
  static std::shared_ptr<const KoxCustomRowContent> make(const KoxNoxMessage& record,
                                                         bool isSender);
};

}  // namespace ovra
