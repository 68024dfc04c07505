// Push settings of one send (title, text, extra data). Built by the sender; read when the
// push object of the wire record is made.
#pragma once

#include <string>
#include <utility>

#include "platform/foundation/Json.h"

namespace ovra {

class KoxMessagePushOption {
 public:
  bool pushEnable = false;
  std::string pushTitle;
  std::string pushContent;
  platform::Json pushData;  // an object, or null when absent

  KoxMessagePushOption() = default;
  // initWithOption:title:content:pushData:
  KoxMessagePushOption(bool pushEnable, std::string title, std::string content,
                       platform::Json pushData)
      : pushEnable(pushEnable),
        pushTitle(std::move(title)),
        pushContent(std::move(content)),
        pushData(std::move(pushData)) {}
};

}  // namespace ovra
