// Recall of a sent message: a send option plus the server id of the message to recall.
// Built by the host; read by the recall of KoxClient.
#pragma once

#include <memory>
#include <string>
#include <utility>

#include "OvraClientLib/Src/Message/KoxMessageSendOption.h"

namespace ovra {

class KoxMessageRevokeOption : public KoxMessageSendOption {
 public:
  std::string msgId;

  KoxMessageRevokeOption() = default;
  // initWithTargetId:content:msgId: (no push option)
  KoxMessageRevokeOption(std::string targetId, std::shared_ptr<OvraMessage> content,
                         std::string msgId)
      : KoxMessageSendOption(std::move(targetId), std::move(content)), msgId(std::move(msgId)) {}
};

}  // namespace ovra
