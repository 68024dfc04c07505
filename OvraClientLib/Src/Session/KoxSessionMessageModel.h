// Latest-message summary of a session (JSON-mapped; public surface, no user in the libraries).
#pragma once

#include <cstdint>
#include <string>

#include "OvraClientLib/Src/Message/KoxLibBaseModel.h"

namespace ovra {

// Carries the id, description, text, type, status and time of a session's latest message, each
// mapped to a JSON key of the same name. The table extends the base model's fields and is built
// once, on first use. Both numbers start at 0, so a new model has defined values before anything
// is decoded into it.
class KoxSessionMessageModel : public KoxModelCoding<KoxSessionMessageModel> {
 public:
  std::string lastMessageId;
  std::string lastMessageDesc;
  std::string lastMessage;
  std::string lastMessageType;
  int messageStatus = 0;
  std::int64_t sendTime = 0;

  static const platform::FieldTable<KoxSessionMessageModel>& fields() {
    using M = KoxSessionMessageModel;
    static const auto table = platform::FieldTable<M>(KoxLibBaseModel::fields())
                                  .field("lastMessageId", &M::lastMessageId)
                                  .field("lastMessageDesc", &M::lastMessageDesc)
                                  .field("lastMessage", &M::lastMessage)
                                  .field("lastMessageType", &M::lastMessageType)
                                  .field("messageStatus", &M::messageStatus)
                                  .field("sendTime", &M::sendTime);
    return table;
  }
  std::string_view className() const override { return "KoxSessionMessageModel"; }
};

}  // namespace ovra
