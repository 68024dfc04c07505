// A message of the conversation was withdrawn.
// Online event model (event "withdraw"), built from the payload by the online dispatch and
// carried by an OvraMessage of type "WithdrawMessage".
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "OvraClientLib/Src/Message/KoxMessageContent.h"
#include "platform/foundation/Json.h"

namespace ovra {

class WithdrawMessage : public KoxContentCoding<WithdrawMessage> {
 public:
  static constexpr std::string_view kClassName = "WithdrawMessage";
  static constexpr std::string_view kEventName = "withdraw";

  std::string content;  // the payload's JSON text as received

  // initMessageWithContent: keeps the text and reads the members of its JSON object; text
  // that is not a JSON object leaves every other field at its default.
  static std::shared_ptr<WithdrawMessage> initMessageWithContent(std::string_view content);

  static const platform::FieldTable<WithdrawMessage>& fields();
  std::string_view className() const override { return kClassName; }
};

}  // namespace ovra
