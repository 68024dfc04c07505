// Notification content ("private" messages): a type, a content text (JSON) and extra.
// Owned by its envelope.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "OvraClientLib/Src/Message/KoxMessageContent.h"

namespace ovra {

class KoxNotifyMessage : public KoxContentCoding<KoxNotifyMessage> {
 public:
  std::string type;
  std::string content;
  std::string extra;

  KoxNotifyMessage() = default;

  // initMessageWithContent:content:[extra:]
  static std::shared_ptr<KoxNotifyMessage> initMessageWithContent(std::string type,
                                                                  std::string content,
                                                                  std::string extra = "");

  static const platform::FieldTable<KoxNotifyMessage>& fields();
  std::string_view className() const override { return "KoxNotifyMessage"; }
};

}  // namespace ovra
