// Text content: the message text and a JSON text in extra (the online payload in the
// customer-service mode). Made by senders and by the downstream decoder; owned by its envelope.
#pragma once

#include <string>
#include <string_view>

#include "OvraClientLib/Src/Message/KoxMessageContent.h"

namespace ovra {

class KoxTextMessage : public KoxContentCoding<KoxTextMessage> {
 public:
  std::string content;
  std::string extra;

  KoxTextMessage() = default;
  // initMessageWithContent: / initMessageWithContent:extra:
  explicit KoxTextMessage(std::string content, std::string extra = "");
  static std::shared_ptr<KoxTextMessage> initMessageWithContent(std::string content,
                                                                std::string extra = "");

  // Coder keys "content" and "extra".
  static const platform::FieldTable<KoxTextMessage>& fields();
  std::string_view className() const override { return "KoxTextMessage"; }

  // Whether extra mentions userId: "atAll" non-zero, or "atAll" 0 and userId in the
  // comma-separated "atTo".
  bool isATMessageWithUserId(std::string_view userId) const;
};

}  // namespace ovra
